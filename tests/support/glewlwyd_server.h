// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/ci_run.h"
#include "support/command_output.h"
#include "support/file_contents.h"
#include "support/loopback_http.h"
#include "support/loopback_port.h"
#include "support/session_child.h"
#include "support/temp_folder.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quellix::test {

// Who signs in where on a GlewlwydServer.
struct GlewlwydOptions {
    // The one redirect address the client is registered with; the server compares it literally.
    std::string redirectUri = "http://127.0.0.1:8749/";
    std::string clientId = "quellix-test";
    std::string user = "tester";
    std::string password = "tester-password";
    // The address the userinfo answer gives, which an IMAP server signs the user in as.
    std::string email = "tester@example.org";
    int accessTokenSeconds = 3600;
};

// A real OAuth 2.0 / OpenID Connect authorization server (Debian's Glewlwyd) for one test, on
// 127.0.0.1 only, with its configuration, SQLite database, signing key and log in a temporary
// folder; the package's own instance is never used. Set up through its admin API with the oidc
// plugin (code and refresh grants, PKCE S256 required of public clients, refresh tokens good for
// one use), a scope `mail`, one user with an e-mail address, and one public client.
//
// The server runs in a session of its own, gets SIGTERM when the test process dies, and is
// stopped by the destructor (its whole session, should it not end in time).
class GlewlwydServer {
public:
    // Why the server cannot run here, or an empty text when it can; a test skips with it,
    // except where requiredHere() says it must run.
    static std::string unavailable()
    {
        if (::access(kProgram, X_OK) != 0)
            return std::string("Glewlwyd is not installed (") + kProgram + ")";
        if (::access(kSchema, R_OK) != 0)
            return std::string("Glewlwyd's database schema is missing (") + kSchema + ")";
        for (const char* tool : {"/usr/bin/sqlite3", "/usr/bin/openssl"})
            if (::access(tool, X_OK) != 0)
                return std::string(tool) + " is not installed";
        return {};
    }

    static bool requiredHere() { return testServersRequired(); }

    // Makes the database and the key, starts the server and sets it up; throws
    // std::runtime_error, with the server's log, when any of it fails.
    explicit GlewlwydServer(GlewlwydOptions options = {}) : options_(std::move(options))
    {
        run("the database", {"sh", "-c", "gzip -dc \"$0\" | sqlite3 \"$1\"", kSchema, folder_.file("glewlwyd.db")});
        run("the key", {"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                        folder_.file("key.pem")});
        run("the certificate", {"openssl", "req", "-x509", "-key", folder_.file("key.pem"), "-out",
                                folder_.file("cert.pem"), "-days", "2", "-subj", "/CN=127.0.0.1"});
        startOnFreePorts(
            [this] {
                port_ = freeLoopbackPort();
                writeFileContents(folder_.file("glewlwyd.conf"), configuration());
            },
            [this] { start(); }, [this] { return log(); });
        setUp();
    }

    GlewlwydServer(const GlewlwydServer&) = delete;
    GlewlwydServer& operator=(const GlewlwydServer&) = delete;
    ~GlewlwydServer() { stop(); }

    std::uint16_t port() const noexcept { return port_; }
    const GlewlwydOptions& options() const noexcept { return options_; }
    // "http://127.0.0.1:PORT", also the issuer of its tokens.
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string authorizationEndpoint() const { return address() + "/api/oidc/auth"; }
    std::string tokenEndpoint() const { return address() + "/api/oidc/token"; }
    // Answers a valid access token with the user's claims (the e-mail among them).
    std::string userinfoEndpoint() const { return address() + "/api/oidc/userinfo"; }

    // A request to the server; `target` is the path and query.
    HttpAnswer request(std::string_view method, std::string_view target, const std::vector<std::string>& fields = {},
                       std::string_view body = {}) const
    {
        return loopbackHttp(port_, method, target, fields, body);
    }

    // Plays the user's browser for the authorization address `authorization` (on this server):
    // opens it, signs in as the user, consents to the scopes `scope`, and gives where the
    // server then sends the browser: the client's redirect address with `code` and `state`
    // (or an `error`, then perhaps without asking the user). Throws std::runtime_error when a
    // step is answered otherwise.
    std::string signInAndConsent(const std::string& authorization, const std::string& scope = "openid mail") const
    {
        const std::string target = authorization.substr(address().size());
        const HttpAnswer login = request("GET", target);
        if (login.status != 302)
            throw std::runtime_error("the authorization address did not redirect: " + std::to_string(login.status) +
                                     " " + login.body);
        // A request the server refuses outright goes back to the client with an `error` at once.
        if (!login.field("Location").starts_with(address() + "/login.html"))
            return login.field("Location");
        const std::string cookie =
            sessionCookie(nlohmann::json{{"username", options_.user}, {"password", options_.password}}.dump(),
                          "the user");
        expect("consent", request("PUT", "/api/auth/grant/" + options_.clientId, {cookie, kJson},
                                  nlohmann::json{{"scope", scope}}.dump()));
        const HttpAnswer granted = request("GET", target + "&g_continue", {cookie});
        if (granted.status != 302)
            throw std::runtime_error("no redirect after consent: " + std::to_string(granted.status) + " " +
                                     granted.body);
        return granted.field("Location");
    }

    std::string log() const
    {
        return fileContents(folder_.file("glewlwyd.log")) + fileContents(folder_.file("output.log"));
    }

private:
    static constexpr const char* kProgram = "/usr/bin/glewlwyd";
    static constexpr const char* kSchema = "/usr/share/doc/glewlwyd/database/init.sqlite3.sql.gz";
    static constexpr const char* kJson = "Content-Type: application/json";

    void run(const std::string& what, const std::vector<std::string>& command) const
    {
        const CommandOutput done = commandOutput(command);
        if (done.exitCode != 0)
            throw std::runtime_error("could not make Glewlwyd's " + what + ": " + done.text);
    }

    void expect(const std::string& step, const HttpAnswer& answer) const
    {
        if (answer.status != 200)
            throw std::runtime_error("Glewlwyd refused " + step + ": " + std::to_string(answer.status) + " " +
                                     answer.body + "\n" + log());
    }

    // Signs in with `credentials` (JSON) and gives the session's cookie as a header line.
    std::string sessionCookie(const std::string& credentials, const std::string& who) const
    {
        const HttpAnswer signedIn = request("POST", "/api/auth/", {kJson}, credentials);
        expect("signing in " + who, signedIn);
        const std::string cookie = signedIn.field("Set-Cookie");
        return "Cookie: " + cookie.substr(0, cookie.find(';'));
    }

    std::string configuration() const
    {
        // No use_secure_connection line at all: Glewlwyd 2.7.5 refuses to start with it false.
        std::string text;
        text += "port=" + std::to_string(port_) + "\n";
        text += "bind_address=\"127.0.0.1\"\n";
        text += "external_url=\"" + address() + "\"\n";
        text += "login_url=\"login.html\"\napi_prefix=\"api\"\n";
        text += "log_mode=\"file\"\nlog_level=\"INFO\"\nlog_file=\"" + folder_.file("glewlwyd.log") + "\"\n";
        text += "cookie_secure=0\nsession_key=\"GLEWLWYD2_SESSION_ID\"\n";
        text += "admin_session_authentication=\"cookie\"\nprofile_session_authentication=\"cookie\"\n";
        text += "login_api_enabled=true\nadmin_scope=\"g_admin\"\nprofile_scope=\"g_profile\"\n";
        text += "user_module_path=\"/usr/lib/glewlwyd/user\"\nclient_module_path=\"/usr/lib/glewlwyd/client\"\n";
        text += "user_auth_scheme_module_path=\"/usr/lib/glewlwyd/scheme\"\n";
        text += "plugin_module_path=\"/usr/lib/glewlwyd/plugin\"\nhash_algorithm=\"SHA512\"\n";
        text += "database = { type = \"sqlite3\" path = \"" + folder_.file("glewlwyd.db") + "\" };\n";
        return text;
    }

    void start()
    {
        const std::string configurationArgument = "--config-file=" + folder_.file("glewlwyd.conf");
        const int output = ::open(folder_.file("output.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (output < 0)
            throw std::runtime_error("could not open Glewlwyd's output file");
        const pid_t child = forkIntoOwnSession();
        if (child < 0) {
            ::close(output);
            throw std::runtime_error("fork for Glewlwyd failed");
        }
        if (child == 0) {
            // Nothing of the test process open in it.
            ::dup2(output, STDOUT_FILENO);
            ::dup2(output, STDERR_FILENO);
            ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
            ::close_range(3, ~0U, 0);
            ::execl(kProgram, kProgram, configurationArgument.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(output);
        server_ = child;
        // It listens well under a second after the start; the bound only ends a wait for a
        // server that never will.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!acceptsOnLoopback(port_)) {
            int status = 0;
            if (::waitpid(server_, &status, WNOHANG) == server_) {
                server_ = -1;
                throw std::runtime_error("Glewlwyd ended at its start:\n" + log());
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                stop();
                throw std::runtime_error("Glewlwyd did not listen on " + address() + "\n" + log());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The oidc plugin, the scope, the user and the client, made as the package's initial
    // administrator.
    void setUp() const
    {
        const std::string admin = sessionCookie(nlohmann::json{{"username", "admin"}, {"password", "password"}}.dump(),
                                                "the administrator");
        const auto post = [&](const std::string& what, const std::string& path, const nlohmann::json& body) {
            expect("adding " + what, request("POST", path, {admin, kJson}, body.dump()));
        };
        post("the oidc plugin", "/api/mod/plugin/",
             {{"module", "oidc"},
              {"name", "oidc"},
              {"display_name", "OpenID Connect"},
              {"enabled", true},
              {"parameters",
               {{"iss", address()},
                {"jwt-type", "rsa"},
                {"jwt-key-size", "256"},
                {"key", fileContents(folder_.file("key.pem"))},
                {"cert", fileContents(folder_.file("cert.pem"))},
                {"access-token-duration", options_.accessTokenSeconds},
                {"refresh-token-duration", 86400},
                {"code-duration", 600},
                {"refresh-token-rolling", false},
                {"auth-type-code-enabled", true},
                {"auth-type-refresh-enabled", true},
                {"auth-type-token-enabled", false},
                {"auth-type-id-token-enabled", false},
                {"auth-type-none-enabled", false},
                {"auth-type-password-enabled", false},
                {"auth-type-client-enabled", false},
                {"pkce-allowed", true},
                {"pkce-method-plain-allowed", false},
                {"pkce-required-public-client", true},
                {"refresh-token-one-use", "always"},
                {"email-claim", "mandatory"},
                {"allowed-scope", {"openid", "mail"}}}}});
        post("the scope", "/api/scope/",
             {{"name", "mail"},
              {"display_name", "Mail"},
              {"description", "Mail over IMAP"},
              {"password_required", false},
              {"scheme", nlohmann::json::object()}});
        post("the user", "/api/user/",
             {{"username", options_.user},
              {"name", options_.user},
              {"email", options_.email},
              {"password", options_.password},
              {"scope", {"openid", "mail"}},
              {"enabled", true}});
        post("the client", "/api/client/",
             {{"client_id", options_.clientId},
              {"name", options_.clientId},
              {"confidential", false},
              {"authorization_type", {"code", "refresh_token"}},
              {"redirect_uri", {options_.redirectUri}},
              {"scope", nlohmann::json::array()},
              {"enabled", true}});
    }

    void stop()
    {
        // Glewlwyd is one process, which ends at once on SIGTERM.
        if (server_ > 0)
            stopSessionLeader(server_);
        server_ = -1;
    }

    GlewlwydOptions options_;
    TempFolder folder_;
    std::uint16_t port_ = 0;
    pid_t server_ = -1;
};

} // namespace quellix::test
