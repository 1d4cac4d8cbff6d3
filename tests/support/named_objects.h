// Scene objects by name for tests: the engine's own lookup over every object, or a search of one
// object's tree where several panels give a label the same name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/scene.h"

namespace enginetest {

// The first object named `name` in `root`'s tree, depth first, `root` itself included.
inline engine::SceneObject* FindInTree(engine::SceneObject& root, std::string_view name) {
    if (root.Name() == name) return &root;
    for (engine::SceneObject* child : root.Children()) {
        if (engine::SceneObject* found = FindInTree(*child, name)) return found;
    }
    return nullptr;
}

// The object named `name`: the engine's first in creation order, or the first in `root`'s tree
// when one is given. The test fails when there is none.
inline engine::SceneObject& Named(engine::Engine& engine, const std::string& name,
                                  engine::SceneObject* root = nullptr) {
    engine::SceneObject* found = root ? FindInTree(*root, name) : engine.FindObject(name);
    EXPECT_NE(found, nullptr) << "no object named " << name;
    return *found;
}

}  // namespace enginetest
