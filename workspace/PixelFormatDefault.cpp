#include "workspace/PixelFormat.h"

namespace kestrovane
{
// Elsewhere the context itself falls back when a format is missing.
bool isContextFormatAvailable (const ContextFormat&)
{
    return true;
}
} // namespace kestrovane
