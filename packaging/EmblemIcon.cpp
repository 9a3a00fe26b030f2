// Writes the standalone's desktop icon as SVG: the editor's emblem, drawn from
// the same table, on a rounded tile of the panel's colour.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "Emblem.hpp"

namespace {

using namespace tavelin;

// The emblem's extent in its own units, with a margin, as a square tile.
constexpr float kCentreX = 54.5f;
constexpr float kCentreY = 108.5f;
constexpr float kTileSide = 257.0f;
constexpr float kTileRadius = 48.0f;

std::string hex(Rgb colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return text;
}

void writeIcon(std::ostream& out)
{
    const float left = kCentreX - kTileSide / 2;
    const float top = kCentreY - kTileSide / 2;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"" << left << ' '
        << top << ' ' << kTileSide << ' ' << kTileSide << "\">\n"
        << "  <defs>\n";
    int index = 0;
    for (const EmblemShape& shape : kEmblemShapes) {
        out << "    <linearGradient id=\"shade" << index++ << "\" gradientUnits=\"userSpaceOnUse\" x1=\""
            << shape.gradientStart.x << "\" y1=\"" << shape.gradientStart.y << "\" x2=\""
            << shape.gradientEnd.x << "\" y2=\"" << shape.gradientEnd.y << "\">\n"
            << "      <stop offset=\"0\" stop-color=\"" << hex(shape.startColor) << "\"/>\n"
            << "      <stop offset=\"1\" stop-color=\"" << hex(shape.endColor) << "\"/>\n"
            << "    </linearGradient>\n";
    }
    out << "  </defs>\n"
        << "  <rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << kTileSide << "\" height=\""
        << kTileSide << "\" rx=\"" << kTileRadius << "\" fill=\"" << hex(kColorPanel) << "\"/>\n";
    index = 0;
    for (const EmblemShape& shape : kEmblemShapes) {
        out << "  <polygon fill=\"url(#shade" << index++ << ")\" points=\"";
        for (int i = 0; i < shape.count; ++i)
            out << (i == 0 ? "" : " ") << shape.points[i].x << ',' << shape.points[i].y;
        out << "\"/>\n";
    }
    out << "</svg>\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " OUTPUT.svg\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    writeIcon(out);
    out.close();
    if (!out) {
        std::cerr << argv[0] << ": cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
