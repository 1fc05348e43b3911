#include "workspace/Renderer.h"

#include "workspace/Shaders.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace kestrovane
{
using namespace juce::gl;

bool isRendererFailure (const juce::String& status)
{
    return status.isNotEmpty() && !status.startsWith ("Starting");
}

std::optional<std::pair<int, int>> parseGLVersion (const char* text)
{
    if (text == nullptr)
        return {};
    // Desktop GL texts begin "major.minor"; OpenGL ES ones carry a prefix before the number.
    while (*text != 0 && !std::isdigit ((unsigned char) *text))
        ++text;
    int major = 0, minor = 0;
    if (!std::isdigit ((unsigned char) *text))
        return {};
    while (std::isdigit ((unsigned char) *text) && major < 1000)
        major = major * 10 + (*text++ - '0');
    if (*text++ != '.' || !std::isdigit ((unsigned char) *text))
        return {};
    while (std::isdigit ((unsigned char) *text) && minor < 1000)
        minor = minor * 10 + (*text++ - '0');
    return std::pair { major, minor };
}

bool isSupportedGLVersion (const char* versionText)
{
    const auto version = parseGLVersion (versionText);
    return version.has_value() && (version->first > 3 || (version->first == 3 && version->second >= 2));
}

Renderer::~Renderer()
{
    // The GL objects must have gone with their context; only the program object is left to drop.
    jassert (vertexArray == 0 && vertexBuffer == 0 && indexBuffer == 0);
}

void Renderer::drainErrors (std::atomic<int>& counter)
{
    // Bounded: a context that is lost may report an error for ever.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
        ++counter;
}

void Renderer::deleteProgram()
{
    program.reset();
    projectionLocation = -1;
    glowOverLocation = -1;
}

juce::String Renderer::create (juce::OpenGLContext& context)
{
    // A context below 3.2 (or none current: JUCE hands one over whose version text is null) must be
    // refused before any other call, which it could not serve.
    if (!isSupportedGLVersion ((const char*) glGetString (GL_VERSION)))
        return rendererText::tooOld;
    drainErrors (foreignErrors);

    program = std::make_unique<juce::OpenGLShaderProgram> (context);
    const auto vertexSource = juce::String (shaders::versionLine) + shaders::vertex;
    const auto fragmentSource = juce::String (shaders::versionLine) + shaders::fragment;
    auto ok = program->addVertexShader (vertexSource) && program->addFragmentShader (fragmentSource);
    if (ok)
    {
        // The output location is bound before linking: a core context has no default for it.
        glBindFragDataLocation (program->getProgramID(), 0, "fragmentColour");
        ok = program->link();
    }
    if (!ok)
    {
        const auto message = juce::String (rendererText::shaderError) + program->getLastError();
        deleteProgram();
        drainErrors (ownErrors);
        return message;
    }
    projectionLocation = glGetUniformLocation (program->getProgramID(), "projection");
    glowOverLocation = glGetUniformLocation (program->getProgramID(), "glowOver");

    glGenVertexArrays (1, &vertexArray);
    glGenBuffers (1, &vertexBuffer);
    glGenBuffers (1, &indexBuffer);
    vertexCapacity = indexCapacity = 0;
    if (vertexArray == 0 || vertexBuffer == 0 || indexBuffer == 0)
    {
        deleteProgram();
        drainErrors (ownErrors);
        return rendererText::noBuffers;
    }

    glBindVertexArray (vertexArray);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    // The index buffer is part of the vertex array's state.
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    struct Attribute
    {
        const char* name;
        GLint size;
        size_t offset;
    };
    const Attribute attributes[] = { { "position", 3, offsetof (Vertex, position) },
                                     { "normal", 3, offsetof (Vertex, normal) },
                                     { "colour", 4, offsetof (Vertex, colour) },
                                     { "material", 1, offsetof (Vertex, material) } };
    juce::String status;
    for (const auto& attribute : attributes)
    {
        const auto location = glGetAttribLocation (program->getProgramID(), attribute.name);
        if (location < 0)
        {
            status = rendererText::missingAttribute;
            deleteProgram();
            break;
        }
        glEnableVertexAttribArray ((GLuint) location);
        glVertexAttribPointer ((GLuint) location, attribute.size, GL_FLOAT, GL_FALSE, (GLsizei) sizeof (Vertex),
                               reinterpret_cast<const void*> (attribute.offset));
    }
    glBindVertexArray (0);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    // The projection is as necessary as the attributes; a compiler that dropped it leaves nothing to draw.
    if (program != nullptr && projectionLocation < 0)
    {
        status = rendererText::missingAttribute;
        deleteProgram();
    }
    drainErrors (ownErrors);
    return status;
}

bool Renderer::render (const Scene* scene, double renderingScale)
{
    if (scene == nullptr)
        return false;
    drainErrors (foreignErrors);

    glViewport (0, 0, juce::roundToInt (scene->width * renderingScale),
                juce::roundToInt (scene->height * renderingScale));
    glDisable (GL_SCISSOR_TEST);
    glDisable (GL_STENCIL_TEST);
    glDepthMask (GL_TRUE);
    glColorMask (GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearDepth (1.0);
    const auto background = scene->backgroundColour;
    glClearColor (background.getFloatRed(), background.getFloatGreen(), background.getFloatBlue(), 1.0f);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (program == nullptr)
    {
        drainErrors (ownErrors);
        return false;
    }

    glEnable (GL_BLEND);
    glBlendEquation (GL_FUNC_ADD);
    glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable (GL_CULL_FACE);
    glEnable (GL_DEPTH_TEST);
    glDepthFunc (GL_LEQUAL);
    // Depth writes off: the back-to-front order of the scene alone decides what covers what.
    glDepthMask (GL_FALSE);

    program->use();
    glUniformMatrix4fv (projectionLocation, 1, GL_FALSE, scene->projection.data());
    // A light background cannot be lit any further: there the glow covers in its own colour.
    glUniform1f (glowOverLocation, background.getPerceivedBrightness() > 0.5f ? 1.0f : 0.0f);
    glBindVertexArray (vertexArray);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    // The parts go up as they are, one after the other; the order says which triangle comes when.
    size_t triangles = 0;
    for (const auto& part : scene->parts)
        triangles += part.count;
    reserveBuffer (GL_ARRAY_BUFFER, triangles * 3 * sizeof (Vertex), vertexCapacity);
    size_t uploaded = 0;
    for (const auto& part : scene->parts)
    {
        glBufferSubData (GL_ARRAY_BUFFER, (GLintptr) (uploaded * 3 * sizeof (Vertex)),
                         (GLsizeiptr) (part.count * 3 * sizeof (Vertex)), part.block->vertices.data() + 3 * part.first);
        uploaded += part.count;
    }
    indices.resize (scene->order.size() * 3);
    for (size_t i = 0; i < scene->order.size(); ++i)
        for (GLuint k = 0; k < 3; ++k)
            indices[3 * i + k] = 3 * scene->order[i] + k;
    reserveBuffer (GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof (GLuint), indexCapacity);
    if (!indices.empty())
        glBufferSubData (GL_ELEMENT_ARRAY_BUFFER, 0, (GLsizeiptr) (indices.size() * sizeof (GLuint)), indices.data());
    glDrawElements (GL_TRIANGLES, (GLsizei) indices.size(), GL_UNSIGNED_INT, nullptr);

    glBindVertexArray (0);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glUseProgram (0);
    glDepthMask (GL_TRUE);
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_BLEND);
    drainErrors (ownErrors);
    ++framesDrawn;
    return true;
}

void Renderer::reserveBuffer (GLenum target, size_t bytes, size_t& capacity)
{
    // A scene far smaller than the storage (another document) gives the memory back.
    if (bytes <= capacity && (bytes >= capacity / 4 || capacity <= ((size_t) 1 << 20)))
        return;
    // Headroom, so that a scene growing by a few triangles at a time does not take new storage each frame.
    capacity = std::max (bytes + bytes / 4, (size_t) 1 << 16);
    glBufferData (target, (GLsizeiptr) capacity, nullptr, GL_STREAM_DRAW);
}

void Renderer::release()
{
    deleteProgram();
    if (indexBuffer != 0)
        glDeleteBuffers (1, &indexBuffer);
    if (vertexBuffer != 0)
        glDeleteBuffers (1, &vertexBuffer);
    if (vertexArray != 0)
        glDeleteVertexArrays (1, &vertexArray);
    indexBuffer = 0;
    vertexBuffer = 0;
    vertexArray = 0;
    vertexCapacity = 0;
    indexCapacity = 0;
}
} // namespace kestrovane
