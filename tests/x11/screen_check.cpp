/*
 * Finds an indexed picture in an image of a window, measures how well the pixels agree, and reads
 * the colours of single character cells. find_picture compares the extent of the content on screen
 * with that in the file, turns this into a few candidate placements, scores each with a walk over
 * the whole window and keeps the best. mark_mismatches repeats that walk for a finished finding
 * and paints what failed, so it needs the same picture and expectation the finding came from. The
 * cell functions stand apart from this and share only the colour distance.
 */
#include "x11/screen_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

namespace guess::x11 {

namespace {

// A pixel this far from a cell's background is ink.
constexpr int INK_THRESHOLD = 40;

struct Box {
  int x0, y0, x1, y1;  // x1, y1 past the end; empty when x1 <= x0
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

template <class Pred>
Box extent(int width, int height, Pred is_content) {
  // Starts inside out, so the first hit sets all four sides and no hit leaves a box that empty()
  // reports. A single hit at (3,5) gives 3,5,4,6.
  Box b{width, height, 0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (is_content(x, y)) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x + 1);
        b.y1 = std::max(b.y1, y + 1);
      }
  return b;
}

// Per picture pixel, the lowest and highest value of each channel among the
// pixels within `radius`: what a screen pixel standing for it may show.
struct Range {
  Rgb lo, hi;
};

std::vector<Range> neighbourhoods(const IndexedPicture& p, int radius) {
  std::vector<Rgb> shown(256);
  for (int i = 0; i < 256; ++i) shown[i] = p.shown(i);
  std::vector<Range> out(static_cast<std::size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // Starts with lo above hi. The pixel itself is always among those visited, so the range is
      // valid after the loops.
      Range r{{255, 255, 255}, {0, 0, 0}};
      for (int v = std::max(0, y - radius); v <= std::min(p.height - 1, y + radius); ++v)
        for (int u = std::max(0, x - radius); u <= std::min(p.width - 1, x + radius); ++u) {
          const Rgb c = shown[p.at(u, v)];
          r.lo = {std::min(r.lo.r, c.r), std::min(r.lo.g, c.g), std::min(r.lo.b, c.b)};
          r.hi = {std::max(r.hi.r, c.r), std::max(r.hi.g, c.g), std::max(r.hi.b, c.b)};
        }
      out[static_cast<std::size_t>(y) * p.width + x] = r;
    }
  return out;
}

// Each channel is tested on its own, so a blend of neighbouring colours passes, and so does red
// from one neighbour with blue from another.
bool within(Rgb c, const Range& r, int tol) {
  return c.r >= r.lo.r - tol && c.r <= r.hi.r + tol && c.g >= r.lo.g - tol && c.g <= r.hi.g + tol &&
         c.b >= r.lo.b - tol && c.b <= r.hi.b + tol;
}

// Walks the window's pixels: those of the picture with the range they must
// fall in, the others as border.
template <class OnPicture, class OnBorder>
void compare(const Image& w, const IndexedPicture& p, const PictureExpectation& e, const PictureFinding& f,
             OnPicture on_picture, OnBorder on_border) {
  const std::vector<Range> ranges = neighbourhoods(p, e.footprint == 1 ? 1 : e.footprint);
  // Dithered: each block's average on the screen against the file's.
  const int b = e.average_block;
  // Stays empty when b is 0; the final walk indexes it only when b is positive.
  std::vector<bool> block_ok;
  if (b > 0) {
    // Rounded up so a partial block at the right or bottom gets its own entry: width 10 with
    // blocks of 4 makes 3 columns.
    const int bw = (p.width + b - 1) / b, bh = (p.height + b - 1) / b;
    std::vector<long> screen_sum(static_cast<std::size_t>(bw) * bh * 3), file_sum(screen_sum.size());
    std::vector<long> screen_n(static_cast<std::size_t>(bw) * bh), file_n(screen_n.size());
    for (int v = 0; v < p.height; ++v)
      for (int u = 0; u < p.width; ++u) {
        const std::size_t i = static_cast<std::size_t>(v / b) * bw + u / b;
        const Rgb c = p.shown(p.at(u, v));
        file_sum[3 * i] += c.r;
        file_sum[3 * i + 1] += c.g;
        file_sum[3 * i + 2] += c.b;
        ++file_n[i];
      }
    // Clipped to the window, because a candidate placement may reach past its edges.
    for (int y = std::max(0, f.y0); y < std::min(w.height, f.y1); ++y)
      for (int x = std::max(0, f.x0); x < std::min(w.width, f.x1); ++x) {
        // Maps the centre of the screen pixel back to the file: x 10 with left 8 and scale 2 gives
        // 2.5 / 2, so column 1. The clamp is needed because f.x1 is rounded: a width of 10.5
        // becomes 11, and the centre of the last pixel then lands exactly on p.width.
        const int u = std::clamp(static_cast<int>(std::floor((x + 0.5 - f.left) / f.scale_x)), 0, p.width - 1);
        const int v = std::clamp(static_cast<int>(std::floor((y + 0.5 - f.top) / f.scale_y)), 0, p.height - 1);
        const std::size_t i = static_cast<std::size_t>(v / b) * bw + u / b;
        const Rgb c = w.at(x, y);
        screen_sum[3 * i] += c.r;
        screen_sum[3 * i + 1] += c.g;
        screen_sum[3 * i + 2] += c.b;
        ++screen_n[i];
      }
    block_ok.resize(screen_n.size());
    for (std::size_t i = 0; i < screen_n.size(); ++i) {
      // Avoids dividing by zero. Such a block stays false, but the walk below maps pixels the same
      // way and so never asks for it.
      if (screen_n[i] == 0) continue;
      bool ok = true;
      for (int k = 0; k < 3; ++k)
        ok = ok && std::abs(screen_sum[3 * i + k] / screen_n[i] - file_sum[3 * i + k] / file_n[i]) <= e.tolerance;
      block_ok[i] = ok;
    }
  }
  // Visits every window pixel once and calls exactly one of the two callbacks. Parts of the
  // picture outside the window are not counted at all.
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x) {
      const Rgb c = w.at(x, y);
      if (x < f.x0 || x >= f.x1 || y < f.y0 || y >= f.y1) {
        on_border(x, y, c);
        continue;
      }
      const int u = std::clamp(static_cast<int>(std::floor((x + 0.5 - f.left) / f.scale_x)), 0, p.width - 1);
      const int v = std::clamp(static_cast<int>(std::floor((y + 0.5 - f.top) / f.scale_y)), 0, p.height - 1);
      // With averaging, each pixel takes its block's verdict, so one bad block counts with all its
      // screen pixels.
      if (b > 0)
        on_picture(x, y, block_ok[static_cast<std::size_t>(v / b) * ((p.width + b - 1) / b) + u / b]);
      else
        on_picture(x, y, within(c, ranges[static_cast<std::size_t>(v) * p.width + u], e.tolerance));
    }
}

}  // namespace

// Integer division: 805 pixels over 80 columns gives cells of 10, and the last 5 pixels belong to
// no cell. Both counts must be nonzero.
CellGrid grid_of(const Image& window, int columns, int rows) {
  return {window.width / columns, window.height / rows, columns, rows};
}

CellLook look_at(const Image& w, const CellGrid& g, int row, int col) { return look_inside(w, g, row, col, 0); }

// Rows and columns count from 1. The inset trims only the top and bottom of the cell and must
// leave at least one pixel row, since the most common colour is read without a check for an empty
// map.
CellLook look_inside(const Image& w, const CellGrid& g, int row, int col, int inset) {
  const int x0 = (col - 1) * g.cell_width, y0 = (row - 1) * g.cell_height;
  std::map<std::tuple<int, int, int>, int> counts;
  for (int y = y0 + inset; y < y0 + g.cell_height - inset; ++y)
    for (int x = x0; x < x0 + g.cell_width; ++x) {
      const Rgb c = w.at(x, y);
      ++counts[{c.r, c.g, c.b}];
    }
  const auto common =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  CellLook look;
  look.background = {std::get<0>(common->first), std::get<1>(common->first), std::get<2>(common->first)};
  look.ink = look.background;
  int farthest = 0;
  // ink_pixels counts only colours beyond the threshold, while ink takes the farthest colour even
  // if it is fainter than that.
  for (const auto& [key, n] : counts) {
    const Rgb c{std::get<0>(key), std::get<1>(key), std::get<2>(key)};
    const int d = channel_distance(c, look.background);
    if (d > INK_THRESHOLD) look.ink_pixels += n;
    if (d > farthest) {
      farthest = d;
      look.ink = c;
    }
  }
  return look;
}

// Backgrounds may differ by 20 and inks by 40. Ink is ignored when both cells are blank.
bool same_look(const CellLook& a, const CellLook& b) {
  return channel_distance(a.background, b.background) <= INK_THRESHOLD / 2 && a.blank() == b.blank() &&
         (a.blank() || channel_distance(a.ink, b.ink) <= INK_THRESHOLD);
}

// The lead over the other channels matters for darker greens: (80,150,60) passes the first three
// tests but leads by only 70, so it fails.
bool is_green(Rgb c) { return c.g >= 120 && c.r <= 90 && c.b <= 90 && c.g - std::max(c.r, c.b) >= 80; }
bool is_red(Rgb c) { return c.r >= 120 && c.g <= 90 && c.b <= 90 && c.r - std::max(c.g, c.b) >= 80; }

std::string PictureFinding::describe() const {
  if (!found) return "no picture found";
  char s[400];
  std::snprintf(s, sizeof s,
                "picture at (%d,%d)-(%d,%d), scale %.3f x %.3f, %s the window; %ld of %ld picture pixels off; "
                "%ld of %ld border pixels not colour register 0 (farthest %s)",
                x0, y0, x1, y1, scale_x, scale_y, inside_window ? "inside" : "NOT inside", mismatched, pixels,
                border_off, border_pixels, to_string(worst_border).c_str());
  return s;
}

PictureFinding find_picture(const Image& w, const IndexedPicture& p, const PictureExpectation& e) {
  const Rgb c0 = p.shown(0);
  auto content = [&](Rgb c) {
    return channel_distance(c, c0) > e.content_threshold &&
           channel_distance(c, e.terminal_background) > e.content_threshold;
  };
  const Box screen = extent(w.width, w.height, [&](int x, int y) { return content(w.at(x, y)); });
  Box source = extent(p.width, p.height, [&](int x, int y) { return content(p.shown(p.at(x, y))); });
  // Also keeps the scale divisions below from dividing by zero.
  if (screen.empty() || source.empty()) return {};
  if (e.footprint > 1) {  // an element of the screen shows a whole block of the file
    const int k = e.footprint;
    // Rounds outward to whole blocks: with k 4, columns 5 to 10 become 4 to 12.
    source = {source.x0 / k * k, source.y0 / k * k, (source.x1 + k - 1) / k * k, (source.y1 + k - 1) / k * k};
  }
  // The extent gives the scale and place of a whole picture. A picture cut
  // off at the top or bottom (scrolled, or still growing) keeps square
  // pixels: it is tried at the width's scale from either edge as well, and
  // the one that explains the most is taken.
  const double sx = static_cast<double>(screen.x1 - screen.x0) / (source.x1 - source.x0);
  const double sy = static_cast<double>(screen.y1 - screen.y0) / (source.y1 - source.y0);
  struct Try {
    double scale_x, left, scale_y, top;
  };
  // Where file column 0 would land: content from file column 10 seen at screen column 100 with
  // scale 2 puts it at 80.
  const double left = screen.x0 - source.x0 * sx;
  std::vector<Try> tries = {{sx, left, sy, screen.y0 - source.y0 * sy}};
  // Example: 100 file rows seen as 150 at a width scale of 2 are tried as 200 rows, first aligned
  // at the top edge of the content, then at the bottom.
  if (std::abs(sy - sx) > 0.01 * sx)
    tries.insert(tries.end(), {{sx, left, sx, screen.y0 - source.y0 * sx}, {sx, left, sx, screen.y1 - source.y1 * sx}});
  // Half blocks fill the window's cells: where a palette draws the
  // picture's edge rows in register 0's stand-in, the extent does not show.
  if (e.footprint > 1)
    tries.push_back({static_cast<double>(w.width) / p.width, 0, static_cast<double>(w.height) / p.height, 0});
  PictureFinding best;
  for (const Try& t : tries) {
    PictureFinding f;
    f.found = true;
    f.scale_x = t.scale_x;
    f.scale_y = t.scale_y;
    f.left = t.left;
    f.top = t.top;
    f.x0 = static_cast<int>(std::lround(f.left));
    f.y0 = static_cast<int>(std::lround(f.top));
    // Rounded from the exact position rather than from x0, so the error of one edge does not carry
    // into the other.
    f.x1 = static_cast<int>(std::lround(f.left + p.width * f.scale_x));
    f.y1 = static_cast<int>(std::lround(f.top + p.height * f.scale_y));
    f.inside_window = f.x0 >= 0 && f.y0 >= 0 && f.x1 <= w.width && f.y1 <= w.height;
    // Below any distance, so the first border pixel sets worst_border even when it matches
    // exactly.
    int worst = -1;
    compare(
        w, p, e, f,
        [&](int, int, bool ok) {
          ++f.pixels;
          if (!ok) ++f.mismatched;
        },
        [&](int, int, Rgb c) {
          ++f.border_pixels;
          const int d = channel_distance(c, c0);
          if (d > e.border_tolerance) ++f.border_off;
          if (d > worst) {
            worst = d;
            f.worst_border = c;
          }
        });
    // Must follow the walk, which counts f.pixels. The fraction is dropped: 1% of 250 allows 2.
    f.allowed_mismatched = static_cast<long>(e.allowed_off * static_cast<double>(f.pixels));
    // A tie keeps the earlier try, so the placement from the full extent wins over the others.
    if (!best.found || f.score() > best.score()) best = f;
  }
  return best;
}

Image mark_mismatches(const Image& w, const IndexedPicture& p, const PictureExpectation& e, const PictureFinding& f) {
  // Marks go into a copy while the comparison reads w, so painted pixels cannot affect later
  // verdicts.
  Image out = w;
  if (!f.found) return out;
  const Rgb c0 = p.shown(0), magenta{255, 0, 255};
  compare(
      w, p, e, f,
      [&](int x, int y, bool ok) {
        if (!ok) out.at(x, y) = magenta;
      },
      [&](int x, int y, Rgb c) {
        if (channel_distance(c, c0) > e.border_tolerance) out.at(x, y) = magenta;
      });
  return out;
}

}  // namespace guess::x11
