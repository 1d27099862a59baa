// Placeholder until the graphics encoders land.
#include "console/terminal/graphics_output.h"

namespace guess {

GraphicsProtocol choose_graphics_protocol(std::string_view, bool, std::string_view) { return GraphicsProtocol::blocks; }
std::string graphics_queries() { return {}; }
void encode_graphics(const GraphicsScreen&, const GraphicsScreen*, GraphicsProtocol, ColorDepth, std::string&) {}

}  // namespace guess
