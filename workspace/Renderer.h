#pragma once

#include "workspace/Scene.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane
{
namespace rendererText
{
inline const char* const starting = "Starting OpenGL 3.2 renderer...";
inline const char* const tooOld = "OpenGL 3.2 or newer is required. Update the graphics driver or use a supported GPU.";
inline const char* const shaderError = "Workspace shader error: ";
inline const char* const noBuffers = "OpenGL could not allocate the workspace vertex buffers.";
inline const char* const missingAttribute = "Workspace shader is missing a required vertex attribute.";
inline const char* const silent = "OpenGL did not start drawing the workspace. Update the graphics driver or use a "
                                  "supported GPU.";
} // namespace rendererText

// A renderer status that means the renderer failed: anything but empty (healthy) or the start-up text.
bool isRendererFailure (const juce::String& status);

// The major and minor version at the start of a GL_VERSION text, or nothing for a null or unreadable one.
std::optional<std::pair<int, int>> parseGLVersion (const char* versionText);
// A null text means no usable context, which counts as too old.
bool isSupportedGLVersion (const char* versionText);

/*  The GL side of the workspace: one shader program, one vertex array with a vertex and an index
    buffer, and the drawing of a Scene with premultiplied blending: its parts' vertices as they are,
    drawn through the scene's back-to-front order. Render thread only; the GL objects live from
    create() to release() on one context. It builds no geometry.
*/
class Renderer
{
public:
    ~Renderer();

    // On a new current context: compiles and links the program and makes the buffers. Returns the
    // status to hand on: empty when frames can be drawn, else the failure text.
    juce::String create (juce::OpenGLContext& context);
    // One frame: clears to the scene's background and, with a program, draws its triangles. True when
    // the program drew. Does nothing without a scene.
    bool render (const Scene* scene, double renderingScale);
    // Frees the GL objects (the context is closing).
    void release();

    bool hasProgram() const noexcept { return program != nullptr; }
    // GL errors raised by this renderer's calls, and those found pending when it was entered (raised by
    // others on this context since its last call). Both stay zero on a sound driver.
    int getOwnErrorCount() const noexcept { return ownErrors.load(); }
    int getForeignErrorCount() const noexcept { return foreignErrors.load(); }
    // Frames drawn with the program.
    int getFramesDrawn() const noexcept { return framesDrawn.load(); }

private:
    void drainErrors (std::atomic<int>& counter);
    void deleteProgram();
    // Makes the bound buffer hold at least `bytes`, keeping its storage when it already does: a driver
    // gives each new storage fresh, zero-filled memory, which a crowd of children would pay every frame.
    static void reserveBuffer (GLenum target, size_t bytes, size_t& capacity);

    std::unique_ptr<juce::OpenGLShaderProgram> program;
    GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
    std::vector<GLuint, DefaultInitAllocator<GLuint>> indices; // the drawing order, three per triangle
    size_t vertexCapacity = 0, indexCapacity = 0; // bytes of the buffers' storage
    GLint projectionLocation = -1;
    GLint glowOverLocation = -1;
    std::atomic<int> ownErrors { 0 }, foreignErrors { 0 }, framesDrawn { 0 };
};
} // namespace kestrovane
