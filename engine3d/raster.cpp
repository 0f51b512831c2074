// The triangle fillers. Every filler sorts its vertices by y, scans the long edge (top to bottom) into
// edge set A and the two short edges into set B, then draws one span per row between A and B.
//
// Fixed point: edge x 16.16; shade, u and v 8.8. Inside a span u and v travel packed in one 32-bit word,
// v in the upper half and u in the lower, so a carry or borrow out of u runs into v's fraction. Steps
// carry deliberate biases that shape the picture: the edge x step spans (x2 - x1 + 1) columns, shade
// steps span (s2 - s1 + 1), and some texture steps add one texel (256) — see each filler's Traits. The
// translucent fillers leave out the last row and the right-most column of each span, so triangles that
// share an edge never blend a pixel twice.
// Clipping is done on whole rows and whole spans; the pixel loops test nothing.
#include "engine3d/raster.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit/graphics.h"

namespace {

struct EdgeSet {
    std::vector<int16_t> x;
    std::vector<uint16_t> shade;  // 8.8
    std::vector<int32_t> u, v;    // 8.8
};

EdgeSet edges_a, edges_b;

// A vertex in the fillers' fixed point: shade, u and v times 256.
struct FixedVertex {
    int32_t x, y;
    int64_t shade, u, v;
};

FixedVertex to_fixed(const PolyVertex& p)
{
    return {p.x, p.y, static_cast<uint16_t>(p.shade * 256), int64_t{p.u} * 256, int64_t{p.v} * 256};
}

// What a filler interpolates and how; see the table in the file comment.
struct Traits {
    bool shade;             // interpolates a shade
    bool uv;                // interpolates texture coordinates
    int edge_uv_bias;       // added to u2 - u1 before the edge step division
    int span_uv_bias;       // added to ub - ua before the span step division
    bool last_row;          // the bottom row is drawn
    bool inclusive;         // spans include their right end
};

constexpr Traits FLAT{false, false, 0, 0, false, true};
constexpr Traits GOURAUD{true, false, 0, 0, true, true};
constexpr Traits GOURAUD_TRANSLUCENT{true, false, 0, 0, false, false};
constexpr Traits TEXTURED{false, true, 0, 0, true, true};
constexpr Traits FLAT_TEXTURED{false, true, 0, 256, true, true};
constexpr Traits GOURAUD_TEXTURED{true, true, 256, 256, true, true};
constexpr Traits TRANSLUCENT_TEXTURED{false, true, 0, 256, false, false};

template <Traits T>
void scan_edge(EdgeSet& set, const FixedVertex& from, const FixedVertex& to, const DrawTarget& target)
{
    if (to.y < target.clip_top)
        return;
    const int64_t rows = to.y - from.y + 1;
    const int64_t x_step = (int64_t{to.x - from.x + 1} * 65536) / rows;
    const int64_t shade_step = T.shade ? (to.shade - from.shade + 1) / rows : 0;
    const int64_t u_step = T.uv ? (to.u - from.u + T.edge_uv_bias) / rows : 0;
    const int64_t v_step = T.uv ? (to.v - from.v + T.edge_uv_bias) / rows : 0;
    int64_t x = int64_t{from.x} * 65536, shade = from.shade, u = from.u, v = from.v;
    int32_t y = from.y;
    if (y < target.clip_top) {
        const int64_t skipped = target.clip_top - y;
        x += skipped * x_step;
        shade += skipped * shade_step;
        u += skipped * u_step;
        v += skipped * v_step;
        y = target.clip_top;
    }
    const int32_t stop = std::min<int32_t>(to.y, target.clip_bottom);
    for (; y <= stop; ++y) {
        const auto row = static_cast<size_t>(y);
        set.x[row] = static_cast<int16_t>(x >> 16);
        if constexpr (T.shade) {
            set.shade[row] = static_cast<uint16_t>(shade);
            shade += shade_step;
        }
        if constexpr (T.uv) {
            set.u[row] = static_cast<int32_t>(u);
            set.v[row] = static_cast<int32_t>(v);
            u += u_step;
            v += v_step;
        }
        x += x_step;
    }
}

// One row's span after clipping: count pixels from dst, with the attributes at the first of them.
struct Span {
    uint8_t* dst;
    int32_t count;
    uint32_t shade, shade_step;  // 8.8
    uint32_t uv, uv_step;        // packed: v in the upper 16 bits, u in the lower
};

uint32_t pack_uv(int64_t u, int64_t v)
{
    return static_cast<uint32_t>(v) << 16 | (static_cast<uint32_t>(u) & 0xFFFF);
}

// Texel of a packed coordinate: byte (v & 255) * 256 + (u & 255) of the texture.
inline uint32_t texel_index(uint32_t uv) { return ((uv >> 16) & 0xFF00) | ((uv >> 8) & 0xFF); }

// Orders the ends of row y, computes the steps over the span and clips it; false when nothing is drawn.
template <Traits T>
bool make_span(int32_t y, const DrawTarget& target, Span& span)
{
    const auto row = static_cast<size_t>(y);
    int32_t xa = edges_a.x[row], xb = edges_b.x[row];
    int64_t sa = 0, sb = 0, ua = 0, ub = 0, va = 0, vb = 0;
    if constexpr (T.shade) {
        sa = edges_a.shade[row];
        sb = edges_b.shade[row];
    }
    if constexpr (T.uv) {
        ua = edges_a.u[row];
        ub = edges_b.u[row];
        va = edges_a.v[row];
        vb = edges_b.v[row];
    }
    if (xa > xb) {
        std::swap(xa, xb);
        std::swap(sa, sb);
        std::swap(ua, ub);
        std::swap(va, vb);
    }
    if (xb < target.clip_left || xa > target.clip_right)
        return false;
    const int64_t width = xb - xa + 1;
    span.shade = static_cast<uint32_t>(sa);
    span.shade_step = static_cast<uint32_t>((sb - sa + 1) / width);
    span.uv = pack_uv(ua, va);
    span.uv_step = pack_uv((ub - ua + T.span_uv_bias) / width, (vb - va + T.span_uv_bias) / width);
    if (xb > target.clip_right)
        xb = target.clip_right;
    if (xa < target.clip_left) {
        const auto skipped = static_cast<uint32_t>(target.clip_left - xa);
        span.shade += skipped * span.shade_step;
        span.uv += skipped * span.uv_step;
        xa = target.clip_left;
    }
    span.count = T.inclusive ? xb - xa + 1 : xb - xa;
    span.dst = target.pixels + static_cast<ptrdiff_t>(y) * target.width + xa;
    return span.count > 0;
}

// Sorts, scans the edges and hands every drawn row to draw_span: as its row number y, or as a clipped Span.
template <Traits T, typename DrawSpan>
void fill_triangle(const PolyTriangle& triangle, DrawSpan draw_span)
{
    const DrawTarget& target = draw_target();
    const PolyVertex* p = &triangle[0];
    const PolyVertex* q = &triangle[1];
    const PolyVertex* r = &triangle[2];
    if (q->y < p->y)
        std::swap(p, q);
    if (r->y < p->y)
        std::swap(p, r);
    if (r->y < q->y)
        std::swap(q, r);
    if (r->y < target.clip_top || p->y > target.clip_bottom)
        return;
    const FixedVertex top = to_fixed(*p), middle = to_fixed(*q), bottom = to_fixed(*r);
    scan_edge<T>(edges_a, top, bottom, target);
    scan_edge<T>(edges_b, top, middle, target);
    scan_edge<T>(edges_b, middle, bottom, target);
    const int32_t first = std::max<int32_t>(p->y, target.clip_top);
    int32_t last = std::min<int32_t>(r->y, target.clip_bottom);
    if (!T.last_row)
        --last;
    for (int32_t y = first; y <= last; ++y) {
        if constexpr (std::is_invocable_v<DrawSpan, int32_t>) {
            draw_span(y);
        } else {
            Span span;
            if (make_span<T>(y, target, span))
                draw_span(span);
        }
    }
}

}  // namespace

void alloc_edge_tables(int16_t rows)
{
    for (EdgeSet* set : {&edges_a, &edges_b}) {
        const auto size = static_cast<size_t>(std::max<int16_t>(rows, 0));
        set->x.assign(size, 0);
        set->shade.assign(size, 0);
        set->u.assign(size, 0);
        set->v.assign(size, 0);
    }
}

void free_edge_tables()
{
    for (EdgeSet* set : {&edges_a, &edges_b})
        *set = EdgeSet{};
}

void fill_flat_triangle(const PolyTriangle& triangle)
{
    fill_triangle<FLAT>(triangle, [](int32_t y) {
        const auto row = static_cast<size_t>(y);
        draw_hline(edges_a.x[row], edges_b.x[row], y);
    });
}

void fill_gouraud_triangle(const PolyTriangle& triangle)
{
    fill_triangle<GOURAUD>(triangle, [](const Span& span) {
        uint32_t shade = span.shade;
        for (int32_t i = 0; i < span.count; ++i) {
            span.dst[i] = static_cast<uint8_t>(shade >> 8);
            shade += span.shade_step;
        }
    });
}

void fill_gouraud_translucent_triangle(const PolyTriangle& triangle, const uint8_t* translucency)
{
    fill_triangle<GOURAUD_TRANSLUCENT>(triangle, [translucency](const Span& span) {
        uint32_t shade = span.shade;
        for (int32_t i = 0; i < span.count; ++i) {
            span.dst[i] = translucency[span.dst[i] * 256u + ((shade >> 8) & 0xFF)];
            shade += span.shade_step;
        }
    });
}

void fill_textured_triangle(const PolyTriangle& triangle, const Block* texture)
{
    const uint8_t* texels = texture->pixels();
    fill_triangle<TEXTURED>(triangle, [texels](const Span& span) {
        uint32_t uv = span.uv;
        for (int32_t i = 0; i < span.count; ++i) {
            span.dst[i] = texels[texel_index(uv)];
            uv += span.uv_step;
        }
    });
}

void fill_flat_textured_triangle(const PolyTriangle& triangle, const Block* texture, int16_t shade,
                                 const uint8_t* shade_table)
{
    const uint8_t* texels = texture->pixels();
    const uint8_t* row = shade_table + shade * 256;
    fill_triangle<FLAT_TEXTURED>(triangle, [texels, row](const Span& span) {
        uint32_t uv = span.uv;
        for (int32_t i = 0; i < span.count; ++i) {
            span.dst[i] = row[texels[texel_index(uv)]];
            uv += span.uv_step;
        }
    });
}

void fill_gouraud_textured_triangle(const PolyTriangle& triangle, const Block* texture, const uint8_t* shade_table)
{
    const uint8_t* texels = texture->pixels();
    fill_triangle<GOURAUD_TEXTURED>(triangle, [texels, shade_table](const Span& span) {
        uint32_t uv = span.uv;
        uint32_t shade = span.shade;
        for (int32_t i = 0; i < span.count; ++i) {
            shade += span.shade_step;  // before the look-up: the first pixel takes start + one step
            span.dst[i] = shade_table[(shade & 0xFF00) + texels[texel_index(uv)]];
            uv += span.uv_step;
        }
    });
}

void fill_translucent_textured_triangle(const PolyTriangle& triangle, const Block* texture,
                                        const uint8_t* translucency)
{
    const uint8_t* texels = texture->pixels();
    fill_triangle<TRANSLUCENT_TEXTURED>(triangle, [texels, translucency](const Span& span) {
        uint32_t uv = span.uv;
        for (int32_t i = 0; i < span.count; ++i) {
            span.dst[i] = translucency[span.dst[i] * 256u + texels[texel_index(uv)]];
            uv += span.uv_step;
        }
    });
}
