#include "platform/x11/fps_overlay.h"

#include <GL/gl.h>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

static bool Shown;

void X11ShowFpsLine(bool shown)
{
    Shown = shown;
}

bool X11FpsLineShown()
{
    return Shown;
}

constexpr int GLYPH_WIDTH = 5, GLYPH_HEIGHT = 7, GLYPH_ADVANCE = 6;
constexpr double SAMPLE_SECONDS = 1.0;

// A 5x7 face for what the line says; rows from the top, bit 4 leftmost.
struct Glyph {
    char c;
    unsigned char rows[GLYPH_HEIGHT];
};

static const Glyph GLYPHS[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
};

static const Glyph* FindGlyph(char c)
{
    for (const Glyph& g : GLYPHS)
        if (g.c == c)
            return &g;
    return nullptr;  // a space
}

// Frames and CPU time since the last figures, and the line they gave.
struct FpsCounter {
    bool started;
    double wallStart, cpuStart;
    int frames;
    char line[48];
};

static FpsCounter Counter = {false, 0, 0, 0, "FPS --  CPU --"};

static double WallSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + now.tv_nsec / 1e9;
}

// User and system time of every thread of the process: llvmpipe draws on
// several, so the load may pass 100% of one core.
static double CpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU time is asked for once a second, when the figures are made.
static void CountFrame()
{
    double wall = WallSeconds();
    if (!Counter.started) {
        Counter.started = true;
        Counter.wallStart = wall;
        Counter.cpuStart = CpuSeconds();
    }
    ++Counter.frames;
    double elapsed = wall - Counter.wallStart;
    if (elapsed < SAMPLE_SECONDS)
        return;
    double cpu = CpuSeconds();
    double fps = Counter.frames / elapsed;
    double load = 100.0 * (cpu - Counter.cpuStart) / elapsed;
    std::snprintf(Counter.line, sizeof Counter.line, "FPS %.1f  CPU %.0f%%",
                  fps < 9999.0 ? fps : 9999.0, load < 9999.0 ? load : 9999.0);
    Counter.wallStart = wall;
    Counter.cpuStart = cpu;
    Counter.frames = 0;
}

static int TextWidth(const char* text, int scale)
{
    int count = 0;
    while (text[count])
        ++count;
    return count > 0 ? (count * GLYPH_ADVANCE - 1) * scale : 0;
}

// (x, y) is the bottom-left of the first glyph, in window pixels from the
// bottom-left corner.
static void DrawText(const char* text, int x, int y, int scale)
{
    for (; *text; ++text, x += GLYPH_ADVANCE * scale) {
        const Glyph* g = FindGlyph(*text);
        for (int row = 0; g && row < GLYPH_HEIGHT; ++row) {
            int top = y + (GLYPH_HEIGHT - row) * scale;
            for (int column = 0; column < GLYPH_WIDTH; ++column)
                if (g->rows[row] & (0x10 >> column))
                    glRecti(x + column * scale, top - scale, x + (column + 1) * scale, top);
        }
    }
}

// Everything set here is put back as it was, so the next frame is drawn
// exactly as it would have been without the line.
static void BeginOverlay(int width, int height)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, width, height);
    const GLenum OFF[] = {GL_LIGHTING, GL_COLOR_MATERIAL, GL_DEPTH_TEST, GL_CULL_FACE,
                          GL_TEXTURE_2D, GL_BLEND, GL_FOG, GL_ALPHA_TEST, GL_SCISSOR_TEST,
                          GL_STENCIL_TEST, GL_DITHER};
    for (GLenum capability : OFF)
        glDisable(capability);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

static void EndOverlay()
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

void X11DrawFpsLine(int width, int height)
{
    CountFrame();
    if (width <= 0 || height <= 0)
        return;
    int scale = 1 + height / 500;
    int margin = 4 * scale, pad = 2 * scale;
    int textWidth = TextWidth(Counter.line, scale);
    BeginOverlay(width, height);
    glColor3f(0.0f, 0.0f, 0.0f);
    glRecti(margin - pad, margin - pad, margin + textWidth + pad, margin + GLYPH_HEIGHT * scale + pad);
    glColor3f(1.0f, 1.0f, 1.0f);
    DrawText(Counter.line, margin, margin, scale);
    EndOverlay();
}
