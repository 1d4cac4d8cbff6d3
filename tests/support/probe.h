// A component that writes each hook it hears into a journal as "object:Hook".
#pragma once

#include <string>
#include <vector>

#include "platform/scene.h"

namespace enginetest {

using Journal = std::vector<std::string>;

class Probe : public engine::Component {
public:
    explicit Probe(Journal& journal) : journal_(journal) {}

    void OnCreate() override { Note("Create"); }
    void OnActivate() override { Note("Activate"); }
    void OnDeactivate() override { Note("Deactivate"); }
    void OnFirstFrame() override { Note("FirstFrame"); }
    void OnFrame() override { Note("Frame"); }
    void OnTriggerEnter(engine::SceneObject& other) override { Note("Trigger:" + other.Name()); }
    void OnDestroy() override { Note("Destroy"); }

    void Note(const std::string& what) { journal_.push_back(Object().Name() + ":" + what); }

private:
    Journal& journal_;
};

// Probe without a per-frame step, for counting which components the frame visits.
class QuietProbe : public engine::Component {
public:
    explicit QuietProbe(Journal& journal) : journal_(journal) {}
    void OnCreate() override { journal_.push_back(Object().Name() + ":Create"); }
    void OnDestroy() override { journal_.push_back(Object().Name() + ":Destroy"); }

private:
    Journal& journal_;
};

}  // namespace enginetest
