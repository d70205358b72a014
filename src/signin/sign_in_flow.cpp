// SPDX-License-Identifier: GPL-3.0-or-later
#include "signin/sign_in_flow.h"

#include "signin/authorization_address.h"
#include "signin/oauth_error.h"
#include "signin/pkce.h"
#include "signin/redirect_listener.h"
#include "signin/token_requests.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace quellix::signin {

// Runs one browser sign-in on the calling thread and lets another thread break it off. signIn()
// opens the listener, puts its address, the state and the PKCE challenge into the address given to
// openAddress, then blocks in waitForCode() and redeems the code. The eventfd of SignInCancel
// links the two threads, so that object has to outlive the signIn() call using it.
SignInCancel::SignInCancel() : descriptor_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (descriptor_ < 0)
        throw std::system_error(errno, std::generic_category(), "no descriptor to cancel a sign-in with");
}

SignInCancel::~SignInCancel()
{
    ::close(descriptor_);
}

void SignInCancel::cancel() noexcept
{
    // Set before the write, so a thread woken by the descriptor already finds cancelled() true.
    cancelled_ = true;
    // The counter only grows; once above zero, the descriptor stays readable.
    const std::uint64_t one = 1;
    (void)!::write(descriptor_, &one, sizeof one);
}

bool SignInCancel::cancelled() const noexcept
{
    return cancelled_;
}

int SignInCancel::descriptor() const noexcept
{
    return descriptor_;
}

Tokens signIn(const SignInRequest& request, const std::function<void(const std::string& address)>& openAddress,
              const SignInCancel& cancel)
{
    if (request.settings.clientId.empty())
        throw OAuthError(OAuthError::Kind::NoClientId, "no client id is set for signing in with this provider");
    if (cancel.cancelled())
        throw OAuthError(OAuthError::Kind::Cancelled, "the sign-in was cancelled");
    // Opened before the address is built: a free port is known only once the listener has it, and
    // the browser may come back as soon as openAddress has run.
    RedirectListener listener(request.settings.redirectUri);
    const Pkce pkce = newPkce();
    const std::string state(randomBase64Url(16).view());
    AuthorizationParameters parameters{listener.redirectUri(), state, pkce.challenge, {}, request.loginHint};
    parameters.nonce = std::string(randomBase64Url(16).view());
    openAddress(authorizationAddress(request.settings, parameters));
    const text::SecretText code = listener.waitForCode(state, request.wait, cancel.descriptor());
    // The browser waits for the code's fate, and is told it.
    try {
        // Names the listener's address, not the configured one, which may be empty or lack the
        // port.
        Tokens tokens = redeemCode(request.settings, code.view(), pkce.verifier, listener.redirectUri());
        listener.answer(std::nullopt);
        return tokens;
    } catch (const OAuthError& error) {
        listener.answer(std::string(error.what()));
        throw;
    }
}

} // namespace quellix::signin
