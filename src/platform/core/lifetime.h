#pragma once
// Liveness tokens: scene objects and components own a token; everything that refers to them
// from outside (checked references, event subscriptions, routines) holds a weak copy and so
// reads "gone" once the owner has been destroyed, instead of a dangling pointer.
#include <memory>

namespace engine {

class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) : token_(std::make_shared<char>(0)) {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    std::weak_ptr<void> lifeToken() const { return token_; }

protected:
    // Called when the owner is really gone (end of frame for deferred destroys).
    void endLife() { token_.reset(); }

private:
    std::shared_ptr<char> token_;
};

} // namespace engine
