// Draws Wirlo's application icon from the saver's own knot and writes it as
// a 32 x 32, 16-colour .ico with a transparency mask.
// Usage: make_icon OUTPUT.ico

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/anim_phase.h"
#include "geometry/knot_mesh.h"
#include "geometry/vec3.h"
#include "render/frame.h"

constexpr int ICON_SIZE = 32;
constexpr int SUPERSAMPLE = 8;
constexpr int CANVAS = ICON_SIZE * SUPERSAMPLE;
constexpr int PALETTE_SIZE = 16;
// A phase where the core circle is wide and the windings close to it: a
// ring with an open middle and its knotting in plain view.
constexpr float ICON_PHASE = 0.96f;
// Seen from above at a slant, the knot reads as a ring with depth.
constexpr double VIEW_ELEVATION = 1.1;  // radians above the ring's plane
constexpr double VIEW_AZIMUTH = 0.4;

struct Rgb {
    double red, green, blue;
};

// The classic 16-colour system palette: black, the six hues at half and full
// intensity, and the greys. The knot's saturated rainbow maps onto the hues.
static const uint8_t PALETTE[PALETTE_SIZE][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128},   {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},     {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255},
};

struct Canvas {
    float depth[CANVAS][CANVAS];  // nearer is larger; -inf where nothing is drawn
    Rgb colour[CANVAS][CANVAS];
};

static Canvas Picture;

struct ScreenPoint {
    double x, y, depth;
};

struct View {
    Vec3 right, up, toward;  // toward points from the knot to the viewer
    double scale, offsetX, offsetY;
};

static View MakeView()
{
    View view;
    double ce = std::cos(VIEW_ELEVATION), se = std::sin(VIEW_ELEVATION);
    double ca = std::cos(VIEW_AZIMUTH), sa = std::sin(VIEW_AZIMUTH);
    view.toward = {(float)(ce * ca), (float)(ce * sa), (float)se};
    view.right = {(float)-sa, (float)ca, 0};
    Vec3Cross(view.toward, view.right, view.up);
    view.scale = 1;
    view.offsetX = view.offsetY = 0;
    return view;
}

static ScreenPoint Project(const View& view, const Vec3& p)
{
    return {Vec3Dot(p, view.right) * view.scale + view.offsetX,
            -Vec3Dot(p, view.up) * view.scale + view.offsetY, Vec3Dot(p, view.toward)};
}

// Scales and centres the projection so that the knot fills the canvas with a
// margin of about one icon pixel.
static void FitView(View& view)
{
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const Vec3& v : TubeVertices) {
        ScreenPoint s = Project(view, v);
        minX = std::fmin(minX, s.x), maxX = std::fmax(maxX, s.x);
        minY = std::fmin(minY, s.y), maxY = std::fmax(maxY, s.y);
    }
    double span = std::fmax(maxX - minX, maxY - minY);
    double usable = CANVAS - 2.0 * SUPERSAMPLE;
    view.scale = usable / span;
    view.offsetX = (CANVAS - (maxX - minX) * view.scale) / 2 - minX * view.scale;
    view.offsetY = (CANVAS - (maxY - minY) * view.scale) / 2 - minY * view.scale;
}

static double Edge(const ScreenPoint& a, const ScreenPoint& b, double x, double y)
{
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

static void FillTriangle(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c,
                         const Rgb& colour)
{
    double area = Edge(a, b, c.x, c.y);
    if (std::fabs(area) < 1e-12)
        return;
    int x0 = (int)std::fmax(0, std::floor(std::fmin(a.x, std::fmin(b.x, c.x))));
    int x1 = (int)std::fmin(CANVAS - 1, std::ceil(std::fmax(a.x, std::fmax(b.x, c.x))));
    int y0 = (int)std::fmax(0, std::floor(std::fmin(a.y, std::fmin(b.y, c.y))));
    int y1 = (int)std::fmin(CANVAS - 1, std::ceil(std::fmax(a.y, std::fmax(b.y, c.y))));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double wa = Edge(b, c, px, py) / area;
            double wb = Edge(c, a, px, py) / area;
            double wc = Edge(a, b, px, py) / area;
            if (wa < 0 || wb < 0 || wc < 0)
                continue;
            float depth = (float)(wa * a.depth + wb * b.depth + wc * c.depth);
            if (depth <= Picture.depth[y][x])
                continue;
            Picture.depth[y][x] = depth;
            Picture.colour[y][x] = colour;
        }
    }
}

// The saver's rainbow colour, lit by a light from above and a little from
// the viewer, so that the windings show where they cross.
static Rgb ShadedQuadColour(int k, const View& view)
{
    const uint32_t* q = &QuadIndices[4 * k];
    Vec3 e1, e2, n;
    Vec3Sub(TubeVertices[q[1]], TubeVertices[q[0]], e1);
    Vec3Sub(TubeVertices[q[2]], TubeVertices[q[0]], e2);
    Vec3Normalize(Vec3Cross(e2, e1, n), n);
    Vec3 light = {view.toward.x * 0.5f, view.toward.y * 0.5f, view.toward.z * 0.5f + 0.5f};
    Vec3Normalize(light, light);
    double diffuse = std::fabs(Vec3Dot(n, light));
    double shade = 0.3 + 0.7 * diffuse;
    Rgba base = QuadColour(k, AnimPhase);
    return {base.red * shade, base.green * shade, base.blue * shade};
}

static void DrawKnot(const View& view)
{
    for (auto& row : Picture.depth)
        for (float& d : row)
            d = -INFINITY;
    for (int k = 0; k < QUAD_COUNT; ++k) {
        const uint32_t* q = &QuadIndices[4 * k];
        ScreenPoint p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = Project(view, TubeVertices[q[i]]);
        Rgb colour = ShadedQuadColour(k, view);
        FillTriangle(p[0], p[1], p[2], colour);
        FillTriangle(p[0], p[2], p[3], colour);
    }
}

static int NearestPaletteIndex(const Rgb& c)
{
    int best = 0;
    double bestDistance = 1e30;
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        double dr = c.red * 255 - PALETTE[i][0];
        double dg = c.green * 255 - PALETTE[i][1];
        double db = c.blue * 255 - PALETTE[i][2];
        double d = dr * dr + dg * dg + db * db;
        if (d < bestDistance)
            bestDistance = d, best = i;
    }
    return best;
}

// Palette index of each icon pixel, -1 where it is transparent: a pixel is
// opaque when the knot covers at least half of its samples.
static void Downsample(int pixels[ICON_SIZE][ICON_SIZE])
{
    for (int y = 0; y < ICON_SIZE; ++y) {
        for (int x = 0; x < ICON_SIZE; ++x) {
            Rgb sum = {0, 0, 0};
            int covered = 0;
            for (int sy = 0; sy < SUPERSAMPLE; ++sy) {
                for (int sx = 0; sx < SUPERSAMPLE; ++sx) {
                    int cy = y * SUPERSAMPLE + sy, cx = x * SUPERSAMPLE + sx;
                    if (Picture.depth[cy][cx] == -INFINITY)
                        continue;
                    const Rgb& c = Picture.colour[cy][cx];
                    sum.red += c.red, sum.green += c.green, sum.blue += c.blue;
                    ++covered;
                }
            }
            if (2 * covered < SUPERSAMPLE * SUPERSAMPLE) {
                pixels[y][x] = -1;
                continue;
            }
            Rgb mean = {sum.red / covered, sum.green / covered, sum.blue / covered};
            pixels[y][x] = NearestPaletteIndex(mean);
        }
    }
}

static void PutWord(FILE* out, unsigned value)
{
    std::fputc((int)(value & 0xFF), out);
    std::fputc((int)((value >> 8) & 0xFF), out);
}

static void PutDword(FILE* out, uint32_t value)
{
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

constexpr uint32_t XOR_ROW_BYTES = ICON_SIZE / 2;           // 4 bits a pixel, already DWORD-sized
constexpr uint32_t AND_ROW_BYTES = (ICON_SIZE / 8 + 3) & ~3u;  // 1 bit a pixel, DWORD-padded
constexpr uint32_t INFO_HEADER_BYTES = 40;
constexpr uint32_t IMAGE_BYTES = INFO_HEADER_BYTES + PALETTE_SIZE * 4 +
                                 ICON_SIZE * XOR_ROW_BYTES + ICON_SIZE * AND_ROW_BYTES;
constexpr uint32_t IMAGE_OFFSET = 6 + 16;  // after the directory and its one entry

static void WriteIconFile(FILE* out, const int pixels[ICON_SIZE][ICON_SIZE])
{
    PutWord(out, 0), PutWord(out, 1), PutWord(out, 1);  // reserved, type icon, one image
    std::fputc(ICON_SIZE, out), std::fputc(ICON_SIZE, out);
    std::fputc(PALETTE_SIZE, out), std::fputc(0, out);
    PutWord(out, 1), PutWord(out, 4);  // planes, bits per pixel
    PutDword(out, IMAGE_BYTES), PutDword(out, IMAGE_OFFSET);

    // The bitmap header counts the colour image and its mask together.
    PutDword(out, INFO_HEADER_BYTES), PutDword(out, ICON_SIZE), PutDword(out, 2 * ICON_SIZE);
    PutWord(out, 1), PutWord(out, 4);
    PutDword(out, 0);  // uncompressed
    PutDword(out, ICON_SIZE * (XOR_ROW_BYTES + AND_ROW_BYTES));
    PutDword(out, 0), PutDword(out, 0), PutDword(out, PALETTE_SIZE), PutDword(out, 0);
    for (const uint8_t* c : PALETTE) {
        std::fputc(c[2], out), std::fputc(c[1], out), std::fputc(c[0], out), std::fputc(0, out);
    }
    // Rows run bottom-up; transparent pixels are black under a set mask bit.
    for (int y = ICON_SIZE - 1; y >= 0; --y) {
        for (int x = 0; x < ICON_SIZE; x += 2) {
            int high = pixels[y][x] < 0 ? 0 : pixels[y][x];
            int low = pixels[y][x + 1] < 0 ? 0 : pixels[y][x + 1];
            std::fputc(high << 4 | low, out);
        }
    }
    for (int y = ICON_SIZE - 1; y >= 0; --y) {
        for (uint32_t byte = 0; byte < AND_ROW_BYTES; ++byte) {
            int bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                int x = (int)byte * 8 + bit;
                if (x < ICON_SIZE && pixels[y][x] < 0)
                    bits |= 0x80 >> bit;
            }
            std::fputc(bits, out);
        }
    }
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.ico\n");
        return 2;
    }
    AnimPhase = ICON_PHASE;
    BuildQuadIndices();
    BuildTubeVertices();
    View view = MakeView();
    FitView(view);
    DrawKnot(view);
    static int pixels[ICON_SIZE][ICON_SIZE];
    Downsample(pixels);

    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    WriteIconFile(out, pixels);
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
