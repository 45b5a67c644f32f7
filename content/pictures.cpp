#include "pictures.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ovalis::content {

namespace {

struct Rgb {
    float r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator*(Rgb a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}
Rgb mix(Rgb a, Rgb b, float t) {
    return a * (1 - t) + b * t;
}
Rgb hex(uint32_t v) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
float smooth(float a, float b, float x) {
    const float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

uint32_t hash3(int x, int y, uint32_t seed) {
    uint32_t h =
        static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
float hash01(int x, int y, uint32_t seed) {
    return (hash3(x, y, seed) & 0xFFFFFF) / 16777216.0f;
}

// Value noise whose lattice repeats every `period` cells in x when period > 0, so a picture can wrap around.
float valueNoise(float x, float y, uint32_t seed, int period) {
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const float fx = x - xi, fy = y - yi;
    auto at = [&](int i, int j) {
        if (period > 0) i = ((i % period) + period) % period;
        return hash01(i, j, seed);
    };
    const float u = fx * fx * (3 - 2 * fx), v = fy * fy * (3 - 2 * fy);
    const float a = at(xi, yi) + (at(xi + 1, yi) - at(xi, yi)) * u;
    const float b = at(xi, yi + 1) + (at(xi + 1, yi + 1) - at(xi, yi + 1)) * u;
    return a + (b - a) * v;
}

// Fractal noise in [0, 1]; x is measured in base cells, `period` (base cells) keeps it wrapping at every
// octave.
float fbm(float x, float y, int octaves, uint32_t seed, int period) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(x, y, seed + o * 101u, period);
        norm += amp;
        x *= 2;
        y *= 2;
        period *= 2;
        amp *= 0.5f;
    }
    return sum / norm;
}

enum class LayerKind { Mountains, Hills, Forest };

struct Layer {
    LayerKind kind;
    float base, amp; // ridge baseline and height, as fractions of the picture height
    Rgb colour;
    float haze;      // how far atmospheric haze has taken it
    float snow;      // snow above this fraction of the ridge height (0 = none)
    bool afterWater; // stands in front of the water
    float treeSize = 0.05f;
    float side = 0; // > 0: only this fraction of the width, at the right, rises (a headland)
};

struct Style {
    Rgb zenith, horizon, sun, cloud, hazeColour, water;
    float sunX, sunY, sunSize, clouds;
    bool night;
    float waterLine; // 0 = no water
    std::vector<Layer> layers;
    float mist = 0;
};

Style styleFor(int variant) {
    switch (variant) {
    case 0: // alpine lake at midday
        return {hex(0x2E6DB4),
                hex(0xB9D8F0),
                hex(0xFFF6D8),
                hex(0xFFFFFF),
                hex(0xC6DBEE),
                hex(0x2F5A73),
                0.75f,
                0.15f,
                0.03f,
                0.55f,
                false,
                0.68f,
                {{LayerKind::Mountains, 0.55f, 0.38f, hex(0x6A7D95), 0.45f, 0.55f, false},
                 {LayerKind::Mountains, 0.62f, 0.22f, hex(0x4E6070), 0.25f, 0.8f, false},
                 {LayerKind::Forest, 0.68f, 0.0f, hex(0x1F3A26), 0.1f, 0, false, 0.06f},
                 {LayerKind::Forest, 1.02f, 0.0f, hex(0x13251A), 0.0f, 0, true, 0.2f}}};
    case 1: // sunset over hills
        return {hex(0x2B2350),
                hex(0xF29A4A),
                hex(0xFFD27A),
                hex(0xE07A5F),
                hex(0xD9825B),
                hex(0x3A2C40),
                0.38f,
                0.58f,
                0.045f,
                0.35f,
                false,
                0.0f,
                {{LayerKind::Hills, 0.62f, 0.12f, hex(0x7C4A5E), 0.55f, 0, false},
                 {LayerKind::Hills, 0.72f, 0.12f, hex(0x573448), 0.35f, 0, false},
                 {LayerKind::Hills, 0.82f, 0.1f, hex(0x3A2334), 0.15f, 0, false},
                 {LayerKind::Forest, 0.97f, 0.0f, hex(0x1E1420), 0.0f, 0, false, 0.12f}}};
    case 2: // misty pine forest
        return {hex(0x8C9AA0),
                hex(0xD4DCD8),
                hex(0xF4F2E6),
                hex(0xE8ECEA),
                hex(0xD0D8D4),
                hex(0x56666A),
                0.6f,
                0.2f,
                0.0f,
                0.2f,
                false,
                0.0f,
                {{LayerKind::Forest, 0.55f, 0.0f, hex(0x4C5E55), 0.7f, 0, false, 0.07f},
                 {LayerKind::Forest, 0.66f, 0.0f, hex(0x33483D), 0.5f, 0, false, 0.1f},
                 {LayerKind::Forest, 0.8f, 0.0f, hex(0x22352A), 0.28f, 0, false, 0.14f},
                 {LayerKind::Forest, 1.05f, 0.0f, hex(0x142018), 0.05f, 0, false, 0.3f}},
                0.6f};
    case 3: // ocean coast with cliffs
        return {hex(0x3A7CC4),
                hex(0xCFE4F2),
                hex(0xFFF8E0),
                hex(0xFFFFFF),
                hex(0xBFD6E8),
                hex(0x1E5F86),
                0.25f,
                0.2f,
                0.025f,
                0.45f,
                false,
                0.55f,
                {{LayerKind::Hills, 0.56f, 0.02f, hex(0x6E8DA8), 0.6f, 0, false},
                 {LayerKind::Hills, 1.0f, 0.62f, hex(0x7A6A55), 0.05f, 0, true, 0.05f, 0.45f}}};
    case 4: // moonlit mountains
        return {hex(0x050A1E),
                hex(0x1C2D52),
                hex(0xE8ECF8),
                hex(0x3A4668),
                hex(0x24345A),
                hex(0x0C1630),
                0.7f,
                0.18f,
                0.025f,
                0.25f,
                true,
                0.7f,
                {{LayerKind::Mountains, 0.6f, 0.35f, hex(0x2A3658), 0.35f, 0.6f, false},
                 {LayerKind::Mountains, 0.68f, 0.2f, hex(0x1A233E), 0.2f, 0.0f, false},
                 {LayerKind::Forest, 0.7f, 0.0f, hex(0x0A1020), 0.05f, 0, false, 0.05f}}};
    case 5: // green meadow under summer clouds
        return {hex(0x3D84D6),
                hex(0xCDE6F8),
                hex(0xFFFBE8),
                hex(0xFFFFFF),
                hex(0xCDE0EE),
                hex(0x3A6A80),
                0.8f,
                0.12f,
                0.03f,
                0.6f,
                false,
                0.0f,
                {{LayerKind::Hills, 0.6f, 0.08f, hex(0x7A9C8A), 0.5f, 0, false},
                 {LayerKind::Forest, 0.64f, 0.0f, hex(0x2F5A34), 0.3f, 0, false, 0.04f},
                 {LayerKind::Hills, 0.72f, 0.1f, hex(0x6DA14A), 0.1f, 0, false},
                 {LayerKind::Hills, 0.86f, 0.08f, hex(0x5C9A3A), 0.0f, 0, false}}};
    case 6: // dawn valley with mist between the ridges
        return {hex(0x4A5C8C),
                hex(0xF6C2A8),
                hex(0xFFE6C8),
                hex(0xF3B7A6),
                hex(0xF0C8B8),
                hex(0x5A6080),
                0.55f,
                0.55f,
                0.035f,
                0.3f,
                false,
                0.0f,
                {{LayerKind::Mountains, 0.5f, 0.2f, hex(0x9A8AA8), 0.6f, 0, false},
                 {LayerKind::Mountains, 0.6f, 0.16f, hex(0x6F6488), 0.45f, 0, false},
                 {LayerKind::Hills, 0.72f, 0.12f, hex(0x4A4668), 0.3f, 0, false},
                 {LayerKind::Forest, 0.9f, 0.0f, hex(0x262840), 0.1f, 0, false, 0.1f}},
                0.8f};
    case 7: // autumn lake
        return {hex(0x5E8FC0),
                hex(0xE2E8E0),
                hex(0xFFF0D0),
                hex(0xFFFFFF),
                hex(0xD8DCD4),
                hex(0x3E5560),
                0.3f,
                0.25f,
                0.03f,
                0.4f,
                false,
                0.66f,
                {{LayerKind::Hills, 0.55f, 0.14f, hex(0x8A8070), 0.5f, 0, false},
                 {LayerKind::Forest, 0.66f, 0.0f, hex(0xB0552A), 0.15f, 0, false, 0.05f},
                 {LayerKind::Forest, 0.66f, 0.0f, hex(0xC98A2E), 0.1f, 0, false, 0.035f}}};
    case 8: // panorama: a ring of snowy peaks around a lake
        return {hex(0x2F6CB0),
                hex(0xC4DDF0),
                hex(0xFFF6D8),
                hex(0xFFFFFF),
                hex(0xC8DCEC),
                hex(0x2C5870),
                0.5f,
                0.14f,
                0.03f,
                0.5f,
                false,
                0.7f,
                {{LayerKind::Mountains, 0.52f, 0.36f, hex(0x6E8098), 0.45f, 0.5f, false},
                 {LayerKind::Mountains, 0.62f, 0.22f, hex(0x4C5C6E), 0.25f, 0.75f, false},
                 {LayerKind::Forest, 0.7f, 0.0f, hex(0x1E3826), 0.1f, 0, false, 0.05f}}};
    default: // panorama: a mountain lake at evening
        return {hex(0x30407A),
                hex(0xF4B67A),
                hex(0xFFE2A0),
                hex(0xE89A7A),
                hex(0xE0A888),
                hex(0x2A3A5E),
                0.5f,
                0.5f,
                0.04f,
                0.35f,
                false,
                0.6f,
                {{LayerKind::Hills, 0.6f, 0.12f, hex(0x6A5070), 0.45f, 0, false},
                 {LayerKind::Mountains, 0.6f, 0.2f, hex(0x4A3A58), 0.3f, 0, false}}};
    }
}

class Canvas {
public:
    Canvas(int w, int h, bool wraps, uint32_t seed)
        : m_w(w), m_h(h), m_wraps(wraps), m_seed(seed), m_px(size_t(w) * h) {}
    Rgb& at(int x, int y) { return m_px[size_t(y) * m_w + x]; }
    int width() const { return m_w; }
    int height() const { return m_h; }

    // Noise over the picture: `cells` base cells across the height; x wraps with the picture when asked.
    float noise(float x, float y, float cellsPerHeight, int octaves, uint32_t salt) const {
        const float scale = cellsPerHeight / m_h;
        int period = 0;
        if (m_wraps) period = std::max(1, static_cast<int>(std::lround(m_w * scale)));
        const float sx = m_wraps ? x * period / m_w : x * scale;
        return fbm(sx, y * scale, octaves, m_seed + salt, period);
    }

    QImage toImage() const {
        QImage img(m_w, m_h, QImage::Format_RGB32);
        for (int y = 0; y < m_h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < m_w; ++x) {
                const Rgb c = m_px[size_t(y) * m_w + x];
                const float d = (hash01(x, y, 77) - 0.5f) / 255.0f; // dither against banding
                auto ch = [d](float v) { return static_cast<int>(std::lround(clamp01(v + d) * 255.0f)); };
                line[x] = qRgb(ch(c.r), ch(c.g), ch(c.b));
            }
        }
        return img;
    }

    bool wraps() const { return m_wraps; }

private:
    int m_w, m_h;
    bool m_wraps;
    uint32_t m_seed;
    std::vector<Rgb> m_px;
};

void paintSky(Canvas& c, const Style& s) {
    const int w = c.width(), h = c.height();
    const float sunX = s.sunX * w, sunY = s.sunY * h;
    for (int y = 0; y < h; ++y) {
        const float t = std::pow(static_cast<float>(y) / (h * 0.7f), 0.8f);
        const Rgb base = mix(s.zenith, s.horizon, clamp01(t));
        for (int x = 0; x < w; ++x) {
            float dx = x - sunX;
            if (c.wraps()) dx = std::fmod(std::fabs(dx), static_cast<float>(w)), dx = std::min(dx, w - dx);
            const float d = std::sqrt(dx * dx + (y - sunY) * (y - sunY)) / h;
            Rgb col = base + s.sun * (0.45f * std::exp(-d * 6.0f) + 0.25f * std::exp(-d * 25.0f));
            if (d < s.sunSize) col = mix(col, s.sun * 1.1f, smooth(s.sunSize, s.sunSize * 0.85f, d));
            // Clouds: stretched fractal noise, denser lower in the sky, lit from the sun's side.
            const float n = c.noise(x, y * 2.6f, 4.0f, 6, 11);
            const float edge = 0.64f - 0.22f * s.clouds;
            const float cover = smooth(edge, edge + 0.12f, n) * (1.0f - smooth(0.5f, 0.75f, y / float(h)));
            if (cover > 0) {
                const float lit = 0.75f + 0.25f * c.noise(x + 9, y * 2.6f - 6, 4.0f, 4, 12);
                col = mix(col, s.cloud * lit + s.sun * (0.15f * std::exp(-d * 4)), cover * 0.9f);
            }
            if (s.night) {
                if (hash01(x, y, 5) > 0.9985f)
                    col = col + Rgb{1, 1, 1} * (0.4f + 0.6f * hash01(x, y, 6)) * (1 - t);
            }
            c.at(x, y) = col;
        }
    }
}

// The top of a layer at column x, in pixels.
float ridgeTop(const Canvas& c, const Layer& l, int x, uint32_t salt) {
    const int h = c.height();
    if (l.kind == LayerKind::Forest) return l.base * h; // trees are added on top in paintLayer
    const float cells = l.kind == LayerKind::Mountains ? 3.0f : 1.5f;
    float n = c.noise(x, salt * 37.0f, cells, l.kind == LayerKind::Mountains ? 7 : 4, salt);
    if (l.kind == LayerKind::Mountains) n = std::pow(1.0f - std::fabs(2.0f * n - 1.0f), 2.0f); // sharp ridges
    if (l.side > 0) {
        // A headland: a steep cliff rising from the water and a gently rolling top.
        const float ramp = smooth(1.0f - l.side, 1.0f - l.side + 0.04f, static_cast<float>(x) / c.width());
        if (ramp <= 0) return static_cast<float>(h + 1);
        return (l.base - l.amp * (0.8f + 0.2f * n) * ramp) * h;
    }
    return (l.base - l.amp * n) * h;
}

void paintLayer(Canvas& c, const Style& s, const Layer& l, uint32_t salt) {
    const int w = c.width(), h = c.height();
    std::vector<float> top(w);
    for (int x = 0; x < w; ++x)
        top[x] = ridgeTop(c, l, x, salt);
    if (l.kind == LayerKind::Forest) {
        // Conifers: each tree a narrow triangle; the canopy line is the highest tree at each column.
        const float size = l.treeSize * h;
        const int trees = static_cast<int>(w / (size * 0.22f));
        for (int k = 0; k < trees; ++k) {
            const float cx = (k + hash01(k, 1, salt)) * w / trees;
            const float th = size * (0.6f + 0.6f * hash01(k, 2, salt));
            const float half = th * 0.22f;
            const float baseY = l.base * h + size * 0.3f * (hash01(k, 3, salt) - 0.5f);
            for (int dx = -static_cast<int>(half) - 1; dx <= static_cast<int>(half) + 1; ++dx) {
                int x = static_cast<int>(cx) + dx;
                if (c.wraps()) x = ((x % w) + w) % w;
                if (x < 0 || x >= w) continue;
                const float f = 1.0f - std::fabs(dx) / half;
                if (f <= 0) continue;
                // A jagged edge: branches stick out in tiers.
                const float tier = 0.85f + 0.15f * std::fabs(std::sin(f * 9.0f + k));
                top[x] = std::min(top[x], baseY - th * f * tier);
            }
        }
    }
    // Slopes facing the light are brighter; the slope is taken over a span, so fine ridge detail does not
    // streak the face below it.
    const int span = std::max(4, h / 90);
    for (int x = 0; x < w; ++x) {
        const int xa = c.wraps() ? (x - span + w) % w : std::max(0, x - span);
        const int xb = c.wraps() ? (x + span) % w : std::min(w - 1, x + span);
        const float slope = (top[xb] - top[xa]) / (2.0f * span);
        const int y0 = std::max(0, static_cast<int>(std::ceil(top[x])));
        for (int y = y0; y < h; ++y) {
            const float depth = (y - top[x]) / h;
            Rgb col = l.colour;
            if (l.side > 0) {
                // Rock face under a cap of grass.
                const float rock =
                    (0.75f + 0.35f * c.noise(x * 0.4f, y * 3.0f, 30.0f, 4, salt + 3)) * (1.0f - 0.4f * depth);
                col = depth < 0.025f + 0.01f * c.noise(x, 0, 20.0f, 2, salt) ? hex(0x5E7A3A) : col * rock;
            } else if (l.kind == LayerKind::Mountains) {
                // Near the ridge the light follows the skyline's slope; lower down it follows the facets of a
                // rough surface, lit from the side.
                const float edgeLight = clamp01(0.55f - slope * 1.5f);
                const float faceLight = clamp01(0.5f + 10.0f * (c.noise(x - 3.0f, y, 10.0f, 5, salt + 5) -
                                                                c.noise(x + 3.0f, y, 10.0f, 5, salt + 5)));
                const float fade = std::exp(-depth * 25.0f);
                col = col * (0.7f + 0.45f * (edgeLight * fade + faceLight * (1 - fade)));
                if (l.snow > 0) {
                    const float peakY = (l.base - l.amp) * h, baseY = l.base * h;
                    const float rel = (baseY - y) / (baseY - peakY);
                    // Snow lies on the high ground and thins out down the faces below the ridge.
                    const float patch = c.noise(x, y, 30.0f, 3, salt + 9) - 0.5f;
                    const float snow = smooth(l.snow, l.snow + 0.06f, rel + 0.15f * patch) *
                                       (1.0f - smooth(0.03f, 0.09f, depth + 0.05f * patch));
                    col = mix(col,
                              Rgb{0.93f, 0.95f, 1.0f} *
                                  (0.7f + 0.35f * (edgeLight * fade + faceLight * (1 - fade))),
                              snow);
                }
            } else {
                col = col * (0.85f +
                             0.25f * c.noise(x, y, l.kind == LayerKind::Forest ? 60.0f : 25.0f, 3, salt + 5));
                col = col * (1.0f - std::min(0.3f, depth * 1.5f));
            }
            float haze = l.haze;
            if (s.mist > 0) haze = clamp01(haze + s.mist * smooth(0.0f, 0.12f, depth) * 0.6f);
            c.at(x, y) = mix(col, s.hazeColour, haze);
        }
    }
}

void paintWater(Canvas& c, const Style& s) {
    const int w = c.width(), h = c.height();
    const int line = static_cast<int>(s.waterLine * h);
    std::vector<Rgb> above(size_t(w) * line);
    for (int y = 0; y < line; ++y)
        for (int x = 0; x < w; ++x)
            above[size_t(y) * w + x] = c.at(x, y);
    for (int y = line; y < h; ++y) {
        const float depth = float(y - line) / (h - line);
        for (int x = 0; x < w; ++x) {
            // Ripples bend the reflection sideways and stretch it into horizontal streaks.
            const float ripple = (c.noise(x, y * 8.0f, 6.0f, 3, 21) - 0.5f) * (6 + 40 * depth);
            int sx = static_cast<int>(x + ripple);
            sx = c.wraps() ? ((sx % w) + w) % w : std::clamp(sx, 0, w - 1);
            const int sy = std::clamp(2 * line - y - static_cast<int>(ripple * 0.3f), 0, line - 1);
            const Rgb refl = above[size_t(sy) * w + sx];
            const float glint = smooth(0.72f, 0.9f, c.noise(x, y * 10.0f, 12.0f, 2, 23)) * 0.12f;
            c.at(x, y) = mix(refl * 0.8f, s.water, 0.3f + 0.45f * depth) + Rgb{1, 1, 1} * glint;
        }
    }
}

} // namespace

const std::vector<PictureEntry>& pictureCatalog() {
    static const std::vector<PictureEntry> catalog = {
        {"visual/slideshow/default/Alpine lake.jpg", 0, 1920, 1080, false},
        {"visual/slideshow/default/Sunset hills.jpg", 1, 1920, 1080, false},
        {"visual/slideshow/default/Misty forest.jpg", 2, 1920, 1080, false},
        {"visual/slideshow/default/Ocean coast.jpg", 3, 1920, 1080, false},
        {"visual/slideshow/default/Moonlit mountains.jpg", 4, 1920, 1080, false},
        {"visual/slideshow/default/Summer meadow.jpg", 5, 1920, 1080, false},
        {"visual/slideshow/default/Dawn valley.jpg", 6, 1920, 1080, false},
        {"visual/slideshow/default/Autumn lake.jpg", 7, 1920, 1080, false},
        {"visual/panoramics/default.jpg", 8, 5760, 1080, true},
        {"visual/panoramics/Evening lake.jpg", 9, 5760, 1080, true},
        // The updater's banner, at the size its window shows it.
        {"visual/updater.jpg", 5, 364, 140, false},
    };
    return catalog;
}

QImage renderLandscape(int variant, int width, int height, bool wraps) {
    const Style s = styleFor(variant);
    Canvas c(width, height, wraps, 1000u + static_cast<uint32_t>(variant) * 7919u);
    paintSky(c, s);
    uint32_t salt = 1;
    for (const Layer& l : s.layers)
        if (!l.afterWater) paintLayer(c, s, l, salt++);
    if (s.waterLine > 0) paintWater(c, s);
    for (const Layer& l : s.layers)
        if (l.afterWater) paintLayer(c, s, l, salt++);
    return c.toImage();
}

std::vector<uint8_t> encodePicture(const PictureEntry& entry) {
    const QImage img = renderLandscape(entry.variant, entry.width, entry.height, entry.wraps);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(90);
    if (!writer.write(img)) throw std::runtime_error(entry.file + ": " + writer.errorString().toStdString());
    return {bytes.begin(), bytes.end()};
}

namespace {
std::vector<uint8_t> pngBytes(const QImage& img, const char* name) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(img))
        throw std::runtime_error(std::string(name) + ": " + writer.errorString().toStdString());
    return {bytes.begin(), bytes.end()};
}
} // namespace

std::vector<uint8_t> menuPicture() {
    // A pale, softly mottled stone that tiles without seams (the noise wraps at the tile's size), light
    // enough for black captions and the blue highlight bar.
    constexpr int size = 128;
    QImage img(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The noise wraps across; mirrored top to bottom, the tile meets itself there too.
            const int my = std::min(y, size - 1 - y);
            const float n = fbm(x / 32.0f, my / 32.0f, 4, 0x5EEDu, 4);
            const float grain = hash01(x, y, 0xBEEFu) * 0.04f;
            const Rgb base = mix(hex(0xE9E2D0), hex(0xD6CCB4), clamp01(n * 1.2f - 0.1f + grain));
            img.setPixel(x, y, qRgb(int(base.r * 255), int(base.g * 255), int(base.b * 255)));
        }
    return pngBytes(img, "menu picture");
}

std::vector<uint8_t> volumeSliderPicture() {
    // A small raised knob, 9 x 8 pixels, lit from the top left.
    QImage img(9, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) {
            int v = 200;
            if (x == 0 || y == 0)
                v = 250;
            else if (x == 8 || y == 7)
                v = 90;
            else if (x == 7 || y == 6)
                v = 150;
            img.setPixel(x, y, qRgb(v, v, v));
        }
    img.setPixel(4, 2, qRgb(120, 120, 120));
    img.setPixel(4, 3, qRgb(120, 120, 120));
    img.setPixel(4, 4, qRgb(120, 120, 120));
    return pngBytes(img, "volume slider picture");
}

std::vector<uint8_t> blankCursor() {
    std::vector<uint8_t> b;
    auto u16 = [&b](unsigned v) {
        b.push_back(v & 255);
        b.push_back((v >> 8) & 255);
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const uint32_t imageSize = 40 + 8 + 128 + 128; // header, two-colour table, colour mask, transparency mask
    u16(0);                                        // reserved
    u16(2);                                        // type: cursor
    u16(1);                                        // one image
    b.push_back(32);                               // width
    b.push_back(32);                               // height
    b.push_back(0);                                // colour count
    b.push_back(0);                                // reserved
    u16(0);                                        // hot spot x
    u16(0);                                        // hot spot y
    u32(imageSize);
    u32(22); // offset of the image
    // Bitmap header: height counts both masks.
    u32(40);
    u32(32);
    u32(64);
    u16(1);
    u16(1);
    u32(0);
    u32(128 + 128);
    u32(0);
    u32(0);
    u32(2);
    u32(0);
    u32(0x000000);                // colour 0: black
    u32(0xFFFFFF);                // colour 1: white
    b.insert(b.end(), 128, 0x00); // colour mask: black, which the transparency mask hides
    b.insert(b.end(), 128, 0xFF); // transparency mask: every pixel shows what is under it
    return b;
}

std::vector<uint8_t> palette() {
    // Five rows from light to dark. The picker's box shows only the first eight columns and, fully, the first
    // four rows, so those hold seven hues and the greys; the ninth column and the last row are extras.
    std::vector<uint8_t> b = {'P', 'a', 'l'};
    static const uint32_t hues[9] = {0xE53935, 0xFB8C00, 0xFDD835, 0x43A047, 0x00ACC1,
                                     0x1E88E5, 0x5E35B1, 0x000000, 0xD81B60};
    static const float shade[5] = {1.6f, 1.25f, 1.0f, 0.6f, 0.35f};
    static const int greys[5] = {255, 192, 128, 64, 0};
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 9; ++col) {
            int r, g, bl;
            if (col == 7) {
                r = g = bl = greys[row];
            } else {
                const uint32_t h = hues[col];
                auto f = [&](int v) {
                    const float k = shade[row];
                    return k > 1 ? static_cast<int>(v + (255 - v) * (k - 1)) : static_cast<int>(v * k);
                };
                r = std::clamp(f((h >> 16) & 255), 0, 255);
                g = std::clamp(f((h >> 8) & 255), 0, 255);
                bl = std::clamp(f(h & 255), 0, 255);
            }
            // The colour value keeps red in its lowest byte.
            const uint32_t v = static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
                               (static_cast<uint32_t>(bl) << 16);
            for (int k = 0; k < 4; ++k)
                b.push_back((v >> (8 * k)) & 255);
        }
    return b;
}

} // namespace ovalis::content
