// Before any Qt header: GLib names a member "signals", which Qt defines as a word.
#include <libsecret/secret.h>

#include "secret_service_key.h"

#include <dlfcn.h>
#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>

namespace tovik {

namespace {

// The few calls of libsecret this read makes, loaded when it runs: linking
// the library would load it and its six dependencies before main, on the
// way to the first paint. It is never unloaded: it registers GObject types,
// which cannot go away, and the keychain library loads it the same way.
struct TSecretCalls {
    decltype(&secret_service_get_type) ServiceType = nullptr;
    decltype(&secret_service_open_sync) Open = nullptr;
    decltype(&secret_service_search_sync) Search = nullptr;
    decltype(&secret_item_get_locked) Locked = nullptr;
    decltype(&secret_item_get_secret) Secret = nullptr;
    decltype(&secret_value_get) ValueBytes = nullptr;
    decltype(&secret_value_unref) ValueUnref = nullptr;
    decltype(&g_hash_table_new) NewTable = nullptr;
    decltype(&g_hash_table_insert) Insert = nullptr;
    decltype(&g_hash_table_unref) TableUnref = nullptr;
    decltype(&g_list_free_full) FreeList = nullptr;
    decltype(&g_object_unref) ObjectUnref = nullptr;
    decltype(&g_error_free) FreeError = nullptr;
    decltype(&g_str_hash) StrHash = nullptr;
    decltype(&g_str_equal) StrEqual = nullptr;

    // Null when the library or one of its calls is missing.
    static std::unique_ptr<TSecretCalls> Load() {
        void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        auto calls = std::make_unique<TSecretCalls>();
        bool all = true;
        const auto resolve = [&](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
            all = all && call;
        };
        resolve(calls->ServiceType, "secret_service_get_type");
        resolve(calls->Open, "secret_service_open_sync");
        resolve(calls->Search, "secret_service_search_sync");
        resolve(calls->Locked, "secret_item_get_locked");
        resolve(calls->Secret, "secret_item_get_secret");
        resolve(calls->ValueBytes, "secret_value_get");
        resolve(calls->ValueUnref, "secret_value_unref");
        resolve(calls->NewTable, "g_hash_table_new");
        resolve(calls->Insert, "g_hash_table_insert");
        resolve(calls->TableUnref, "g_hash_table_unref");
        resolve(calls->FreeList, "g_list_free_full");
        resolve(calls->ObjectUnref, "g_object_unref");
        resolve(calls->FreeError, "g_error_free");
        resolve(calls->StrHash, "g_str_hash");
        resolve(calls->StrEqual, "g_str_equal");
        return all ? std::move(calls) : nullptr;
    }
};

// Each of libsecret's objects is let go of with its own call.
template <class T>
using TOwned = std::unique_ptr<T, std::function<void(T*)>>;

// One private connection to the service, with a session for reading
// secrets; the keychain library's shared one is left alone.
class TSecretService {
public:
    explicit TSecretService(const TSecretCalls& calls) : Calls_(calls) {
        GError* error = nullptr;
        Service_ = calls.Open(calls.ServiceType(), nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        if (error) calls.FreeError(error);
    }
    ~TSecretService() {
        if (Service_) Calls_.ObjectUnref(Service_);
    }
    TSecretService(const TSecretService&) = delete;
    TSecretService& operator=(const TSecretService&) = delete;

    bool Connected() const { return Service_ != nullptr; }

    // The item the keychain library's lookup would take (an unlocked one
    // first), with its secret loaded when it is unlocked; null when none
    // matches or the search fails.
    TOwned<GList> Find(const std::string& service, const std::string& entry, const char* type) const {
        TOwned<GHashTable> attributes(Calls_.NewTable(Calls_.StrHash, Calls_.StrEqual),
                                      [this](GHashTable* table) { Calls_.TableUnref(table); });
        Calls_.Insert(attributes.get(), const_cast<char*>("user"), const_cast<char*>(entry.c_str()));
        Calls_.Insert(attributes.get(), const_cast<char*>("server"), const_cast<char*>(service.c_str()));
        Calls_.Insert(attributes.get(), const_cast<char*>("type"), const_cast<char*>(type));
        GError* error = nullptr;
        GList* found = Calls_.Search(Service_, nullptr, attributes.get(), SECRET_SEARCH_LOAD_SECRETS, nullptr, &error);
        if (error) Calls_.FreeError(error);
        return TOwned<GList>(found, [this](GList* items) { Calls_.FreeList(items, Calls_.ObjectUnref); });
    }

private:
    const TSecretCalls& Calls_;
    SecretService* Service_ = nullptr;
};

// The secret of an unlocked item, decoded as the keychain library decodes
// what it stored in binary form.
std::optional<QByteArray> BinarySecret(const TSecretCalls& calls, SecretItem* item) {
    if (calls.Locked(item)) return std::nullopt;
    TOwned<SecretValue> value(calls.Secret(item), [&calls](SecretValue* v) { calls.ValueUnref(v); });
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = calls.ValueBytes(value.get(), &length);
    QByteArray encoded(bytes, static_cast<qsizetype>(length));
    QByteArray decoded = QByteArray::fromBase64(encoded);
    sodium_memzero(encoded.data(), static_cast<size_t>(encoded.size()));
    return decoded;
}

bool Contains(const char* variable, std::string_view part) {
    const char* value = std::getenv(variable);
    return value && std::string_view(value).find(part) != std::string_view::npos;
}

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

bool KeychainLibraryUsesSecretService() {
    if (const char* chosen = std::getenv("QTKEYCHAIN_BACKEND"); chosen && *chosen)
        return std::strcmp(chosen, "libsecret") == 0;
    // On KDE it prefers the wallet, when one answers.
    return !(Contains("XDG_CURRENT_DESKTOP", "KDE") || Contains("DESKTOP_SESSION", "kde") ||
             Contains("DESKTOP_SESSION", "plasma") || Set("KDE_FULL_SESSION") || Set("KDE_SESSION_VERSION"));
}

std::optional<QByteArray> ReadSecretServiceEntry(const std::string& service, const std::string& entry, size_t size) {
    const std::unique_ptr<TSecretCalls> calls = TSecretCalls::Load();
    if (!calls) return std::nullopt;
    const TSecretService secrets(*calls);
    if (!secrets.Connected()) return std::nullopt;
    // The library reads a text entry first: with one there, it decides.
    if (secrets.Find(service, entry, "plaintext")) return std::nullopt;
    const TOwned<GList> found = secrets.Find(service, entry, "base64");
    if (!found) return std::nullopt;
    std::optional<QByteArray> secret = BinarySecret(*calls, static_cast<SecretItem*>(found->data));
    if (!secret || static_cast<size_t>(secret->size()) != size) {
        if (secret) sodium_memzero(secret->data(), static_cast<size_t>(secret->size()));
        return std::nullopt;
    }
    return secret;
}

}  // namespace tovik
