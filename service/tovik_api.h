// The service client: builds each call's address, sends it, sorts every
// answer into a JSON object or an ETovikApi, and reads the records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tovik_http.h"
#include "tovik_models.h"

namespace tovik {

struct TShownItems;

// Passed as the notes of UpdateTask, leaves the notes as they are.
inline const std::string NotesUnchanged(1, '\0');

class TTovikApi {
public:
    // Every trailing "/" of the base address is removed.
    explicit TTovikApi(std::string baseUrl);

    const std::string& BaseUrl() const { return BaseUrl_; }
    // How long and how much one call may take; the defaults suit the window.
    void SetLimits(const THttpLimits& limits) { Limits_ = limits; }
    // A client like this one whose calls end as soon as `flag` is raised,
    // and that raises `departed` before a request may leave.
    TTovikApi Abandonable(TAbandonFlag flag, TDepartFlag departed = {}) const {
        TTovikApi copy = *this;
        copy.Limits_.Abandon = std::move(flag);
        copy.Limits_.Departed = std::move(departed);
        return copy;
    }

    // HOSTNAME as it stands, or "Desktop" when unset or empty.
    static std::string DeviceName();

    // The request core. Returns the answer object or throws ETovikApi.
    nlohmann::json Send(const std::string& method, const std::string& path, const std::string& token,
                        const std::string& body) const;
    nlohmann::json Get(const std::string& path, const std::string& token) const;
    nlohmann::json Post(const std::string& path, const std::string& token,
                        const nlohmann::ordered_json& payload = nlohmann::ordered_json::object()) const;

    // Sign-in.
    bool RequestCode(const std::string& email) const;
    std::string VerifyCode(const std::string& email, const std::string& code, TApiUser& user) const;
    std::string SignIn(const std::string& email, const std::string& password, TApiUser& user) const;
    void SignOut(const std::string& token) const;

    // Tasks.
    TTodoItems Tasks(const std::string& token, TApiUser& user, int32_t& openCount) const;
    // The same, read against `shown`, the items on screen: `shown` itself
    // when the service's items equal them one for one, else a new list in
    // which each item equal to a shown one is a copy of it.
    std::shared_ptr<const TTodoItems> Tasks(const std::string& token, TApiUser& user, int32_t& openCount,
                                            const std::shared_ptr<const TTodoItems>& shown) const;
    TTodoItems DoneTasks(const std::string& token, int32_t& total, int32_t limit) const;
    TTodoItem AddTask(const std::string& token, const std::string& title, const std::string& due) const;
    TTodoItem AddProgress(const std::string& token, int32_t id, const std::string& note, int32_t blocks) const;
    TTodoItem CompleteTask(const std::string& token, int32_t id) const;
    TTodoItem ReopenTask(const std::string& token, int32_t id) const;
    TTodoItem SnoozeTask(const std::string& token, int32_t id, const std::string& duration) const;
    TTodoItem UpdateTask(const std::string& token, int32_t id, const std::string& title, const std::string& notes,
                         const std::string& due, bool clearDue) const;
    void DeleteTask(const std::string& token, int32_t id) const;
    void CopyTask(const std::string& token, int32_t id, const std::string& email, const std::string& message) const;

    // Chat. An owner of 0 means the signed-in user's own list.
    TChatRoom Chat(const std::string& token, int32_t owner) const;
    TChatRoom Say(const std::string& token, const std::string& body, int32_t owner) const;
    void SetChatEnabled(const std::string& token, bool enabled) const;

private:
    // One exchange: the answer of a successful status, its body "{}" when
    // empty; every other outcome throws ETovikApi.
    THttpResult Call(const std::string& method, const std::string& path, const std::string& token,
                     const std::string& body) const;
    // The items of a list answer, read as they arrive from the parser; its
    // user (unless null) and the count in `countMember` as well.
    TTodoItems GetList(const std::string& path, const std::string& token, const char* countMember, TApiUser* user,
                       int32_t& count, TShownItems* shown = nullptr) const;
    // The chat room of a room answer.
    TChatRoom GetRoom(const std::string& method, const std::string& path, const std::string& token,
                      const std::string& body) const;

    std::string BaseUrl_;
    THttpLimits Limits_;
};

}  // namespace tovik
