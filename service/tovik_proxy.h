// Which proxy a call to an https address goes through: the one the user's
// environment names (https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY, with
// the hosts of no_proxy or NO_PROXY reached directly), else the one KDE's
// settings name. Plain http is never sent through a proxy.
#pragma once

#include <functional>
#include <istream>
#include <string>

namespace tovik {

// The proxy settings as written: an address ("http://user:pass@host:3128",
// "host:3128", "socks5h://host") and the hosts reached without it.
struct TProxySettings {
    std::string Address;     // empty: no proxy
    std::string Exceptions;  // as no_proxy writes them: "example.org,.local,10.0.0.1,*"
};

// How a call reaches one host.
struct TProxyRoute {
    std::string Address;  // for libcurl; empty: straight to the host
    std::string Name;     // "host:port" (no user or password), for messages
};

// Reads one environment variable; null when unset.
using TEnvironmentLookup = std::function<const char*(const char*)>;

// The settings from the environment; when it names no proxy, from KDE's
// settings file (its [Proxy Settings] with a proxy set by hand), if any.
TProxySettings ProxySettingsFrom(const TEnvironmentLookup& environment, std::istream* kdeSettings);

// Whether `host` is one of `exceptions` or within one of their domains.
bool IsProxyException(const std::string& host, const std::string& exceptions);

// The proxy's host and port of an address, without user name or password.
std::string ProxyName(const std::string& address);

// The route to `host` with these settings.
TProxyRoute RouteTo(const std::string& host, const TProxySettings& settings);

// The route to `host` over https with the user's settings as they are now.
TProxyRoute HttpsRouteTo(const std::string& host);

}  // namespace tovik
