/*
 * Joins the presenter choice and the renderer behind the GraphicsDisplay interface. choose()
 * settles the target from the facts and replies; render() adds the window's cell size and builds
 * the renderer when first needed, keeping it between frames. Until a render follows choose(),
 * behind() is false and removal() is empty.
 */
#include "terminal_codec/graphics_display.h"

#include <optional>

#include "graphics/choice.h"
#include "graphics/renderer.h"

namespace guess {

namespace {

class RendererDisplay final : public GraphicsDisplay {
 public:
  std::string queries(const GraphicsFacts& facts) const override {
    return needs_query(facts) ? graphics_queries() : std::string();
  }
  // Without the qualifier the name would find this member and call itself without end.
  bool replies_complete(std::string_view replies) const override { return guess::replies_complete(replies); }
  void choose(const GraphicsFacts& facts, std::string_view replies) override {
    target_ = choose_target(facts, replies);
    // render() compares cell sizes only, so a renderer kept here would go on with the old
    // presenter and depth.
    renderer_.reset();
  }
  void render(const GraphicsScreen& screen, TerminalSize size, std::string& out, std::size_t budget) override {
    // The cell size comes with the window's: a new one (a resize, another
    // font) means a new placement.
    const GraphicsTarget t = with_cell_size(target_, size);
    if (!renderer_ || renderer_->target().cell_width != t.cell_width ||
        renderer_->target().cell_height != t.cell_height)
      renderer_.emplace(t);
    renderer_->render(screen, size, out, budget);
  }
  bool behind() const override { return renderer_ && renderer_->behind(); }
  void invalidate() override {
    if (renderer_) renderer_->invalidate();
  }
  std::string_view removal() const override { return renderer_ ? renderer_->removal() : std::string_view(); }

 private:
  GraphicsTarget target_;
  std::optional<GraphicsRenderer> renderer_;
};

}  // namespace

std::unique_ptr<GraphicsDisplay> make_graphics_display() { return std::make_unique<RendererDisplay>(); }

}  // namespace guess
