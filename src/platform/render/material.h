#pragma once
// Materials: a shader name plus named colour, float and texture properties that the shader
// reads. Scene data fills them as data assets; renderers share one material between many
// objects, and an object that wants its own values takes a copy (MeshDrawer::material()).
#include <map>
#include <string>
#include <string_view>

#include "platform/assets/asset.h"
#include "platform/core/math.h"
#include "platform/reflect/registry.h"

namespace engine {

class Texture;
class CubeMap;

class Material : public Asset {
    ENGINE_REFLECT(Material)
public:
    // "Lit", "Unlit", "Transparent" or "Sky"; anything else draws as "Lit" (logged once by the
    // GL renderer).
    std::string shader = "Lit";
    std::map<std::string, Color> colors;
    // The colour property the shaders tint with. Materials made for a component that sets its
    // own property name (a blade's "Color_AF2E1BB") name it here.
    std::string mainColor = "_Color";
    std::map<std::string, float> floats;

    Material() = default;
    explicit Material(std::string shaderName) : shader(std::move(shaderName)) {}
    // Copies keep the properties and texture bindings; the copy is a separate asset.
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    void SetColor(const std::string& name, Color c) {
        bool lookCurrent = lookVersion_ == version && look_ != 0;
        colors[name] = c;
        ++version;
        // A new main colour (a blink, a fade) leaves the look as it was: only the tint changes.
        if (lookCurrent && name == mainColor) {
            tint_ = c;
            lookVersion_ = version;
        }
    }
    // `fallback` when the property was never set.
    Color GetColor(const std::string& name, Color fallback = Color::white()) const {
        auto it = colors.find(name);
        return it == colors.end() ? fallback : it->second;
    }
    bool HasColor(const std::string& name) const { return colors.count(name) > 0; }

    void SetFloat(const std::string& name, float v) { floats[name] = v; ++version; }
    float GetFloat(const std::string& name, float fallback = 0.0f) const {
        auto it = floats.find(name);
        return it == floats.end() ? fallback : it->second;
    }
    bool HasFloat(const std::string& name) const { return floats.count(name) > 0; }

    // A 2D picture or a cube map under a property name; null clears the binding.
    void SetTexture(const std::string& name, const Texture* tex);
    void SetTexture(const std::string& name, const CubeMap* cube);
    // A binding made in code, else a picture named in scene data, else null.
    const Texture* GetTexture(const std::string& name) const {
        auto it = textures.find(name);
        if (it != textures.end()) return it->second;
        auto p = pictures.find(name);
        return p == pictures.end() ? nullptr : p->second.get();
    }
    const CubeMap* GetCubeMap(const std::string& name) const {
        auto it = cubeMaps.find(name);
        return it == cubeMaps.end() ? nullptr : it->second;
    }

    // Bumped on every Set call; lets renderers notice changes.
    unsigned version = 1;

    // A fingerprint of everything a renderer reads from the material except the value of the
    // main colour: materials with the same look draw alike but for their tint, so objects
    // showing one mesh with them can share a draw. Never 0. Both are worked out again only
    // when `version` changed, so properties are changed through the Set calls.
    unsigned long long look() const {
        if (lookVersion_ != version || look_ == 0) refreshLook();
        return look_;
    }
    // The main colour (white when the material has none).
    Color tint() const {
        if (lookVersion_ != version || look_ == 0) refreshLook();
        return tint_;
    }

    std::map<std::string, const Texture*> textures;
    // Pictures by property name, from scene data ("pictures": {"_MainTex": "ui/x.png"}).
    std::map<std::string, AssetRef<Texture>> pictures;
    std::map<std::string, const CubeMap*> cubeMaps;

private:
    void refreshLook() const;
    mutable unsigned lookVersion_ = 0;
    mutable unsigned long long look_ = 0;
    mutable Color tint_{1, 1, 1, 1};
};

} // namespace engine
