// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "signin/provider.h"
#include "signin/tokens.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

namespace quellix::signin {

// Ends a signIn() waiting on another thread: cancel() may be called from any thread, once or
// more, before or during the wait.
class SignInCancel {
public:
    SignInCancel();
    ~SignInCancel();
    SignInCancel(const SignInCancel&) = delete;
    SignInCancel& operator=(const SignInCancel&) = delete;

    void cancel() noexcept;
    bool cancelled() const noexcept;
    // Readable once cancelled, for the wait to poll on.
    int descriptor() const noexcept;

private:
    int descriptor_ = -1;
    std::atomic<bool> cancelled_{false};
};

struct SignInRequest {
    OAuthSettings settings;
    // The address the user signs in as, sent as login_hint; may be empty.
    std::string loginHint;
    // How long the browser may take before the sign-in fails with OAuthError::Kind::TimedOut.
    std::chrono::seconds wait = std::chrono::minutes(5);
};

// The whole sign-in: makes the PKCE verifier (S256), the state and, when "openid" is among
// the scopes, a nonce; opens a listener on 127.0.0.1 (the redirect address's port, or a free
// one); calls `openAddress` once, on this thread, with the authorization address for the
// user's browser (no secret in it); takes the one redirect that comes with this sign-in's
// state, closes the listener, redeems the code, and answers the browser with a short page
// saying whether that worked and that it can be closed. Blocks until then, the wait's end or
// `cancel`. Throws OAuthError.
Tokens signIn(const SignInRequest& request, const std::function<void(const std::string& address)>& openAddress,
              const SignInCancel& cancel);

} // namespace quellix::signin
