#include "tovik_proxy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tovik {

namespace {

constexpr const char* kProxyVariables[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
constexpr const char* kExceptionVariables[] = {"no_proxy", "NO_PROXY"};
// KDE's ProxyType for a proxy set by hand; the others (none, a script, a
// search, "as the environment says") add nothing to what is read here.
constexpr const char* kKdeManualProxy = "1";

template <size_t N>
std::string FirstSet(const TEnvironmentLookup& environment, const char* const (&names)[N]) {
    for (const char* name : names)
        if (const char* value = environment(name); value && *value) return value;
    return {};
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// KDE writes a proxy as "http://host 3128".
std::string KdeAddress(const std::string& value) {
    const auto space = value.rfind(' ');
    if (space == std::string::npos) return value;
    return value.substr(0, space) + ":" + Trimmed(value.substr(space + 1));
}

TProxySettings KdeProxySettings(std::istream& in) {
    std::string line, section, type, address, exceptions;
    bool reversed = false;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line;
            continue;
        }
        const auto equals = line.find('=');
        if (section != "[Proxy Settings]" || equals == std::string::npos) continue;
        std::string key = Trimmed(line.substr(0, equals));
        key = key.substr(0, key.find('['));  // "httpsProxy[$e]": a marker, not part of the name
        const std::string value = Trimmed(line.substr(equals + 1));
        if (key == "ProxyType") type = value;
        if (key == "httpsProxy") address = KdeAddress(value);
        if (key == "NoProxyFor") exceptions = value;
        if (key == "ReversedException") reversed = value == "true";
    }
    // A reversed list names the only hosts that use the proxy, which the
    // service's host is not known to be.
    if (type != kKdeManualProxy || reversed) return {};
    return {address, exceptions};
}

bool InIpv4Range(const std::string& host, const std::string& range) {
    const auto slash = range.find('/');
    in_addr address{}, network{};
    if (slash == std::string::npos || inet_pton(AF_INET, host.c_str(), &address) != 1 ||
        inet_pton(AF_INET, range.substr(0, slash).c_str(), &network) != 1)
        return false;
    const int bits = std::atoi(range.c_str() + slash + 1);
    if (bits < 0 || bits > 32) return false;
    const uint32_t mask = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
    return (ntohl(address.s_addr) & mask) == (ntohl(network.s_addr) & mask);
}

std::string WithoutBrackets(std::string host) {
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return host;
}

bool MatchesException(const std::string& host, std::string entry) {
    if (entry == "*") return true;
    if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    if (entry.find('/') != std::string::npos) return InIpv4Range(host, entry);
    // "host:port": the port plays no part.
    if (std::count(entry.begin(), entry.end(), ':') == 1) entry = entry.substr(0, entry.find(':'));
    entry = WithoutBrackets(entry);
    if (entry.empty()) return false;
    return host == entry || (host.size() > entry.size() && host.ends_with("." + entry));
}

}  // namespace

TProxySettings ProxySettingsFrom(const TEnvironmentLookup& environment, std::istream* kdeSettings) {
    TProxySettings settings{FirstSet(environment, kProxyVariables), FirstSet(environment, kExceptionVariables)};
    if (settings.Address.empty() && kdeSettings) {
        const TProxySettings kde = KdeProxySettings(*kdeSettings);
        settings.Address = kde.Address;
        if (!kde.Exceptions.empty())
            settings.Exceptions =
                settings.Exceptions.empty() ? kde.Exceptions : settings.Exceptions + "," + kde.Exceptions;
    }
    return settings;
}

bool IsProxyException(const std::string& host, const std::string& exceptions) {
    const std::string name = WithoutBrackets(Lowered(host));
    std::string list = Lowered(exceptions);
    std::replace_if(
        list.begin(), list.end(), [](char c) { return c == ' ' || c == '\t'; }, ',');
    std::istringstream entries(list);
    std::string entry;
    while (std::getline(entries, entry, ','))
        if (MatchesException(name, entry)) return true;
    return false;
}

std::string ProxyName(const std::string& address) {
    std::string rest = address;
    if (const auto scheme = rest.find("://"); scheme != std::string::npos) rest.erase(0, scheme + 3);
    rest = rest.substr(0, rest.find('/'));
    if (const auto at = rest.rfind('@'); at != std::string::npos) rest.erase(0, at + 1);
    return rest;
}

TProxyRoute RouteTo(const std::string& host, const TProxySettings& settings) {
    if (settings.Address.empty() || IsProxyException(host, settings.Exceptions)) return {};
    return {settings.Address, ProxyName(settings.Address)};
}

TProxyRoute HttpsRouteTo(const std::string& host) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string folder;
    if (configHome && *configHome == '/')
        folder = configHome;
    else if (home && *home)
        folder = std::string(home) + "/.config";
    std::ifstream kde;
    if (!folder.empty()) kde.open(folder + "/kioslaverc");
    const auto environment = [](const char* name) { return static_cast<const char*>(std::getenv(name)); };
    return RouteTo(host, ProxySettingsFrom(environment, kde.is_open() ? &kde : nullptr));
}

}  // namespace tovik
