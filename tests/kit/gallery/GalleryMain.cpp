#include "tests/kit/gallery/Gallery.h"
#include "tests/kit/gallery/ScreenshotRun.h"
#include "tests/support/ShowcaseApplication.h"

namespace
{
// Shows the kit's controls for people to look at; with "--screenshots [folder]" writes every page instead.
class GalleryApplication final
    : public kestrovane::testing::ShowcaseApplication<kestrovane::gallery::Gallery, kestrovane::gallery::ScreenshotRun>
{
public:
    GalleryApplication()
        : ShowcaseApplication ("kit-gallery", "Kestrovane kit gallery")
    {}
};
} // namespace

START_JUCE_APPLICATION (GalleryApplication)
