#pragma once
// Global shader state shared by every material: keywords that pick shader variants
// ("FOG_ON" / "FOG_OFF"), global colours and vectors by name ("_ShadowColor", "_RimDir"),
// fog, the ambient colour, the sky material and the reflection cube map. One instance for the
// process, like the GPU state it stands for; tests call reset().
#include <map>
#include <set>
#include <string>

#include "platform/core/math.h"

namespace engine {

class Material;
class CubeMap;

enum class FogMode { Linear, Exponential, ExponentialSquared };

class RenderGlobals {
public:
    static RenderGlobals& instance();
    void reset() { *this = RenderGlobals(); }

    void enableKeyword(const std::string& k) { keywords_.insert(k); ++version_; }
    void disableKeyword(const std::string& k) { keywords_.erase(k); ++version_; }
    bool isKeywordEnabled(const std::string& k) const { return keywords_.count(k) > 0; }
    const std::set<std::string>& keywords() const { return keywords_; }

    void setColor(const std::string& name, Color c) { colors_[name] = c; ++version_; }
    Color getColor(const std::string& name, Color fallback = Color::clear()) const {
        auto it = colors_.find(name);
        return it == colors_.end() ? fallback : it->second;
    }
    bool hasColor(const std::string& name) const { return colors_.count(name) > 0; }

    void setVector(const std::string& name, Vec4 v) { vectors_[name] = v; ++version_; }
    Vec4 getVector(const std::string& name, Vec4 fallback = Vec4(0)) const {
        auto it = vectors_.find(name);
        return it == vectors_.end() ? fallback : it->second;
    }

    void setFloat(const std::string& name, float v) { floats_[name] = v; ++version_; }
    float getFloat(const std::string& name, float fallback = 0) const {
        auto it = floats_.find(name);
        return it == floats_.end() ? fallback : it->second;
    }

    // Fog (drawn only while "FOG_ON" is enabled).
    Color fogColor{0.7f, 0.8f, 0.9f, 1};
    FogMode fogMode = FogMode::Linear;
    float fogDensity = 0.01f;  // exponential modes
    float fogStart = 20;       // linear mode, distance from the camera
    float fogEnd = 120;

    Color ambientLight{0.2f, 0.2f, 0.2f, 1};
    Material* skyMaterial = nullptr;        // null: cameras clear to their background colour
    const CubeMap* reflection = nullptr;    // null: no reflections

    unsigned version() const { return version_; }

private:
    std::set<std::string> keywords_;
    std::map<std::string, Color> colors_;
    std::map<std::string, Vec4> vectors_;
    std::map<std::string, float> floats_;
    unsigned version_ = 1;
};

} // namespace engine
