/*
 * Makes the one shared table of names on the first call.
 */
#include "document/DocumentKeys.h"

namespace kestrovane
{
const DocumentKeys& documentKeys()
{
    static const DocumentKeys keys;
    return keys;
}
} // namespace kestrovane
