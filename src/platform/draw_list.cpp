// The frame's draw list: filling it keeps the capacity of the frame before.
#include "platform/draw_list.h"

#include <algorithm>

namespace engine {

// Shapes drawn between two BeginLayer calls lie side by side in one shared array, and a layer is
// just a start and a count into it. Texts and picture paths are likewise packed into one character
// string, with offsets in the items, so an item is readable only beside its own list and until the
// next Clear. Two lists are compared from the front: the scene first, then whole layers, then
// single shapes, stopping at the first difference.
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
    // The offset is read before the append: with 10 characters held, keeping "coin" gives first 10
    // and size 4. Offsets stay right when the string grows and moves, where a view would dangle.
    const DrawChars kept{static_cast<uint32_t>(chars_.size()), static_cast<uint32_t>(chars.size())};
    chars_.append(chars);
    return kept;
}

void DrawList::BeginLayer() { layers_.push_back({shapes_.size(), 0}); }

void DrawList::AddShape(const DrawShape& shape) {
    // A shape drawn before the first BeginLayer opens a layer itself, as back() needs one to count
    // in.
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

namespace {

// Equal but for where the characters are kept, which an earlier text of another length moves.
template <typename Item>
bool SameItem(const DrawList& a, const Item& x, const DrawList& b, const Item& y,
              DrawChars Item::*chars) {
    Item left = x, right = y;
    // Blanking both offsets in the copies lets the defaulted == compare the other fields; the
    // characters are then looked up in each item's own list.
    left.*chars = right.*chars = {};
    return left == right && a.Chars(x.*chars) == b.Chars(y.*chars);
}

}  // namespace

bool DrawList::SameScene(const DrawList& other) const {
    if (screenWidth != other.screenWidth || screenHeight != other.screenHeight ||
        !(camera == other.camera) || !(clear == other.clear) || !(lighting == other.lighting) ||
        meshes_ != other.meshes_ || billboards_.size() != other.billboards_.size())
        return false;
    for (size_t i = 0; i < billboards_.size(); ++i) {
        if (!SameItem(*this, billboards_[i], other, other.billboards_[i], &DrawBillboard::picture))
            return false;
    }
    return true;
}

// The index must exist in both lists, which SameLeadingLayers ensures by stopping at the shorter
// one.
bool DrawList::SameLayer(const DrawList& other, size_t layer) const {
    const size_t count = layers_[layer].count;
    return count == other.layers_[layer].count &&
           static_cast<size_t>(SameLeadingShapes(other, layer)) == count;
}

int DrawList::SameLeadingShapes(const DrawList& other, size_t layer) const {
    if (layer >= layers_.size() || layer >= other.layers_.size()) return 0;
    const DrawLayer mine = layers_[layer], theirs = other.layers_[layer];
    // Five shapes against three can match in three at most, so the loop stays within both layers.
    const size_t most = std::min(mine.count, theirs.count);
    size_t same = 0;
    while (same < most && SameItem(*this, shapes_[mine.first + same], other,
                                   other.shapes_[theirs.first + same], &DrawShape::chars))
        ++same;
    return static_cast<int>(same);
}

int DrawList::SameLeadingLayers(const DrawList& other) const {
    // A differing scene gives -1, which a caller can tell from 0, the same scene with a changed
    // first layer.
    if (!SameScene(other)) return -1;
    const size_t most = std::min(layers_.size(), other.layers_.size());
    size_t same = 0;
    while (same < most && SameLayer(other, same)) ++same;
    return static_cast<int>(same);
}

}  // namespace engine
