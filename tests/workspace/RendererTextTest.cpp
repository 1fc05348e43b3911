/*
 * Checks which OpenGL version texts are accepted, which renderer messages count as failures, and
 * how a wanted pixel format is stepped down. The tests call free functions with plain values and
 * predicates, so no window or context is needed. The ladder of formats is checked by itself first,
 * then through the chooser that walks it.
 */
#include "workspace/PixelFormat.h"
#include "workspace/Renderer.h"

#include <gtest/gtest.h>

namespace kestrovane
{
namespace
{
TEST (Renderer, VersionTexts)
{
    struct Case
    {
        const char* text;
        bool supported;
    };
    // The lowest accepted version lies above 3.1 and no higher than 3.2. Numbers are compared as
    // numbers: 10.0 passes although it sorts before 3.2 as text. A major number with no minor one
    // is refused.
    const Case cases[] = {
        { nullptr, false }, // no current context
        { "", false },
        { "3.1 Mesa 22.3.6", false },
        { "3.2.0 NVIDIA 535.1", true },
        { "4.5 (Core Profile) Mesa 22.3.6", true },
        { "2.1 Mesa", false },
        { "10.0", true },
        { "OpenGL ES 3.2 Mesa", true },
        { "garbage", false },
        { "3.", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text == nullptr ? "null" : c.text);
        EXPECT_EQ (isSupportedGLVersion (c.text), c.supported);
    }
}

TEST (Renderer, OnlyRealFailuresCount)
{
    EXPECT_FALSE (isRendererFailure ({}));
    EXPECT_FALSE (isRendererFailure (rendererText::starting));
    EXPECT_TRUE (isRendererFailure (rendererText::tooOld));
    EXPECT_TRUE (isRendererFailure (rendererText::silent));
    EXPECT_TRUE (isRendererFailure (juce::String (rendererText::shaderError) + "0:1(1): error"));
}

TEST (Renderer, PixelFormatFallsBackToFewerSamplesThenNone)
{
    auto wanted = juce::OpenGLPixelFormat (8, 8, 24, 8);
    wanted.multisamplingLevel = 4;
    const auto ladder = contextFormatFallbacks (wanted, true);
    ASSERT_EQ (ladder.size(), 3u);
    EXPECT_EQ (ladder[0].pixelFormat.multisamplingLevel, 4);
    EXPECT_TRUE (ladder[0].multisampling);
    EXPECT_EQ (ladder[1].pixelFormat.multisamplingLevel, 2);
    EXPECT_EQ (ladder[2].pixelFormat.multisamplingLevel, 0);
    EXPECT_FALSE (ladder[2].multisampling);
    EXPECT_EQ (ladder[2].pixelFormat.depthBufferBits, 24);

    // Records the levels in the order they are tried, so 4, 2, 0 shows that both multisampled
    // formats are offered before the plain one.
    std::vector<int> asked;
    const auto onlyPlain = [&] (const ContextFormat& f) {
        asked.push_back (f.pixelFormat.multisamplingLevel);
        return !f.multisampling;
    };
    const auto chosen = chooseContextFormat (wanted, true, onlyPlain);
    ASSERT_TRUE (chosen.has_value());
    EXPECT_FALSE (chosen->multisampling);
    EXPECT_EQ (asked, (std::vector<int> { 4, 2, 0 }));

    EXPECT_FALSE (chooseContextFormat (wanted, true, [] (const ContextFormat&) { return false; }).has_value());
    EXPECT_EQ (contextFormatFallbacks (wanted, false).size(), 1u);
}
} // namespace
} // namespace kestrovane
