// Plain records filled from the service's JSON answers, the typed member
// readers they are filled with, and the exceptions of the service client.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovik {

// A change made to an item while the service could not be reached, kept on
// this machine until it is sent. The service's answers never carry one.
// A change of the item that waits to be sent: how its card shows it.
enum class TItemWaiting { None, ToAdd, ToFinish, ToDelete, ToChange };

struct TTodoItem {
    int32_t Id = 0;
    int32_t Ref = 0;
    std::string Title;
    std::string Notes;
    std::string Status = "open";
    bool Urgent = false;
    bool Ignored = false;
    bool Overdue = false;
    bool Snoozed = false;
    std::string DueAt;
    std::string DueLabel;
    std::string CompletedAt;
    bool InCalendar = false;
    bool CalendarStale = false;
    int32_t ProgressCount = 0;
    std::string ProgressNote;
    std::string ProgressLabel;
    int32_t ProgressBlocks = 0;
    int32_t ProgressBlocksTotal = 0;
    std::string Code;
    bool LongTerm = false;
    TItemWaiting Waiting = TItemWaiting::None;

    bool HasProgress() const { return ProgressCount > 0; }
    bool operator==(const TTodoItem&) const = default;
};

using TTodoItems = std::vector<TTodoItem>;

// What a list is called: its own name, else its owner's.
inline std::string ListTitle(const std::string& listName, const std::string& ownerName) {
    return listName.empty() ? ownerName : listName;
}

struct TApiUser {
    int32_t Id = 0;
    std::string Email;
    std::string Name;
    std::string ListName;
    std::string Plan = "free";
    std::string Timezone = "UTC";
    bool EmailVerified = false;
    bool HasPassword = false;
    bool AppConfirmations = true;
    std::string Schedule;

    bool IsPro() const { return Plan == "pro"; }
    bool operator==(const TApiUser&) const = default;
    std::string DisplayTitle() const { return ListTitle(ListName, Name); }
};

struct TChatMessage {
    int32_t Id = 0;
    std::string Body;
    std::string Author;
    bool Mine = false;
    std::string CreatedAt;
    bool operator==(const TChatMessage&) const = default;
};

struct TChatPerson {
    int32_t Id = 0;
    std::string Name;
    std::string Initials;
    bool IsHost = false;
    bool IsYou = false;
    bool Online = false;
    std::string LastSeenAt;
    bool operator==(const TChatPerson&) const = default;
};

struct TChatRoom {
    int32_t OwnerId = 0;
    std::string Room;
    bool Exists = true;
    bool Open = true;
    bool CanPost = true;
    bool IsHost = false;
    std::vector<TChatMessage> Messages;
    std::vector<TChatPerson> People;
    bool operator==(const TChatRoom&) const = default;
};

// Every failure the service client reports itself. what() is the text for
// the user.
class ETovikApi : public std::runtime_error {
public:
    // How far a failed call got: an answer (of any status), no connection
    // at all, or a connection whose answer never came.
    enum class TReach { Answered, NeverConnected, AnswerLost };

    ETovikApi(std::string code, const std::string& message, int32_t httpStatus, TReach reach = TReach::Answered)
        : std::runtime_error(message), Code(std::move(code)), HttpStatus(httpStatus), Reach(reach) {}

    std::string Code;
    int32_t HttpStatus = 0;
    TReach Reach = TReach::Answered;

    bool IsAuthFailure() const { return HttpStatus == 401; }
    // The service could not be reached or did not answer: nothing it said.
    bool IsOffline() const { return Reach != TReach::Answered; }
    // The request never left this machine: sending it again cannot repeat it.
    bool NeverConnected() const { return Reach == TReach::NeverConnected; }
    bool NeedsVerification() const { return Code == "verification_required"; }
    // The service's certificate did not pass: no request was sent, and the
    // words say the connection is not secure rather than that it is down.
    bool IsCertificateFailure() const { return Code == "certificate"; }
    // The proxy between here and the service would not open the way to it.
    bool IsProxyFailure() const { return Code == "proxy"; }
};

// A JSON member holds a value that cannot be read as the wanted type.
class EJsonConversion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Typed member readers. `obj` may be null (no object); a missing member or
// JSON null gives the default. Values of the wrong kind throw EJsonConversion.
std::string JStr(const nlohmann::json* obj, const std::string& name, const std::string& def);
int32_t JInt(const nlohmann::json* obj, const std::string& name, int32_t def);
bool JBool(const nlohmann::json* obj, const std::string& name, bool def);

// The same readers over a member's value already looked up: null for a
// member missing or null; `name` is only for the failure's message.
std::string StrValue(const nlohmann::json* value, std::string_view name, const std::string& def);
int32_t IntValue(const nlohmann::json* value, std::string_view name, int32_t def);
bool BoolValue(const nlohmann::json* value, std::string_view name, bool def);

// What a reader wants a member's value to be.
enum class TWanted { Text, WholeNumber, Flag };
// The failure the readers above throw for a member `name` that holds an
// array (or an object) of `size` elements (or members).
[[noreturn]] void FailOnContainer(std::string_view name, bool isArray, size_t size, TWanted wanted);

// The member `name` of `obj` when it exists and is an object, else null.
const nlohmann::json* JObject(const nlohmann::json* obj, const std::string& name);
// The member `name` of `obj` when it exists and is an array, else null.
const nlohmann::json* JArray(const nlohmann::json* obj, const std::string& name);

TTodoItem ItemFromJson(const nlohmann::json* obj);
TApiUser UserFromJson(const nlohmann::json* obj);
TChatRoom RoomFromJson(const nlohmann::json* obj);

// The object elements of the array member `name`, each read with `read`;
// elements that are not objects are skipped.
template <class T>
std::vector<T> ReadObjects(const nlohmann::json* obj, const std::string& name, T (*read)(const nlohmann::json*)) {
    std::vector<T> result;
    if (const nlohmann::json* array = JArray(obj, name)) {
        result.reserve(array->size());
        for (const auto& element : *array)
            if (element.is_object()) result.push_back(read(&element));
    }
    return result;
}

}  // namespace tovik
