// The frame's draw list: filling it keeps the capacity of the frame before.
#include "platform/draw_list.h"

namespace engine {

void DrawList::Clear() {
    screenWidth = screenHeight = 1;
    camera = {};
    clear = {};
    lighting = {};
    meshes_.clear();
    billboards_.clear();
    shapes_.clear();
    layers_.clear();
    chars_.clear();
}

DrawChars DrawList::Keep(std::string_view chars) {
    const DrawChars kept{static_cast<uint32_t>(chars_.size()), static_cast<uint32_t>(chars.size())};
    chars_.append(chars);
    return kept;
}

void DrawList::BeginLayer() { layers_.push_back({shapes_.size(), 0}); }

void DrawList::AddShape(const DrawShape& shape) {
    if (layers_.empty()) BeginLayer();
    shapes_.push_back(shape);
    ++layers_.back().count;
}

void DrawList::Rectangle(Rect r, Color bottom, Color top) {
    DrawShape shape;
    shape.rect = r;
    shape.color = bottom;
    shape.top = top;
    AddShape(shape);
}

void DrawList::Rounded(Rect r, float radius, Color bottom, Color top) {
    DrawShape shape;
    shape.kind = DrawShape::Kind::Rounded;
    shape.rect = r;
    shape.color = bottom;
    shape.top = top;
    shape.radius = radius;
    AddShape(shape);
}

void DrawList::Picture(const DrawShape& picture) {
    DrawShape shape = picture;
    shape.kind = DrawShape::Kind::Picture;
    AddShape(shape);
}

void DrawList::Text(std::string_view text, float pixelSize, Rect box, TextAlign align, Color color,
                    const TextStyle& style) {
    DrawShape shape;
    shape.kind = DrawShape::Kind::Text;
    shape.rect = box;
    shape.color = color;
    shape.size = pixelSize;
    shape.chars = Keep(text);
    shape.align = align;
    shape.style = style;
    AddShape(shape);
}

}  // namespace engine
