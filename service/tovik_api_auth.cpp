/*
 * Signs users in by emailed code or by password, and signs them out. The sign-in calls go out with
 * an empty token, for which the HTTP layer leaves out the Authorization header. Both ways of
 * signing in share one payload builder and one reader, which returns the token and fills in the
 * user.
 */
#include "tovik_api.h"

namespace tovik {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::string TokenAndUser(const json& answer, TApiUser& user) {
    std::string token = JStr(&answer, "token", "");
    // Runs only after Post has succeeded; when Post throws, the caller's `user` keeps its old
    // content.
    user = UserFromJson(JObject(&answer, "user"));
    return token;
}

// `secretName` is the member that carries the secret: "code" for VerifyCode, "password" for
// SignIn.
ordered_json SignInPayload(const std::string& email, const char* secretName, const std::string& secret) {
    ordered_json payload = ordered_json::object();
    payload["email"] = email;
    payload[secretName] = secret;
    payload["device_name"] = TTovikApi::DeviceName();
    payload["platform"] = "windows";  // the service expects this value from desktop clients
    return payload;
}

}  // namespace

bool TTovikApi::RequestCode(const std::string& email) const {
    ordered_json payload = ordered_json::object();
    payload["email"] = email;
    payload["device_name"] = DeviceName();
    json answer = Post("auth/request-code", "", payload);
    // The fallback is true, so a success with an empty body, which Call turns into "{}", counts as
    // sent.
    return JBool(&answer, "sent", true);
}

std::string TTovikApi::VerifyCode(const std::string& email, const std::string& code, TApiUser& user) const {
    return TokenAndUser(Post("auth/verify-code", "", SignInPayload(email, "code", code)), user);
}

std::string TTovikApi::SignIn(const std::string& email, const std::string& password, TApiUser& user) const {
    return TokenAndUser(Post("auth/password", "", SignInPayload(email, "password", password)), user);
}

void TTovikApi::SignOut(const std::string& token) const {
    Post("auth/logout", token);
}

}  // namespace tovik
