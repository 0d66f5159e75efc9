/*
 * Keeps the directory deployment values process-wide behind one mutex, starting from built-in
 * groups. They are replaced whole through DirectoryDeployment_Set, or from a key=value file parsed
 * into a copy of the values in force that then goes through the same checks. A failing set or file
 * leaves the values as they were. The server-string helpers work on a snapshot copy and derive a
 * group's string from the stack's built-in one when the group has none.
 */
#include "WzP2PSDK/p2p/DirectoryDeployment.h"

#include "p2pstack/ServerString.h"

#include <arpa/inet.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace {

DirectoryGroup group(std::vector<std::string> prefixes, int transport, int loginKind)
{
    DirectoryGroup g;
    g.prefixes = std::move(prefixes);
    g.transport = transport;
    g.loginKind = loginKind;
    g.push = "127.0.0.1";
    return g;
}

DirectoryDeployment builtin()
{
    DirectoryDeployment d;
    d.firstTable = {
        group({"VNTA", "VNTB", "VNTC", "VNTD", "VNTE"}, 0, 0),
        group({"QMRA", "QMRB", "QMRC"}, 1, 0),
        group({"WZPA", "WZPB", "WZPC"}, 1, 0),
        group({"WZPD", "WZPE", "WZPF"}, 1, 0),
        group({"VNTF"}, 0, 0),
        group({"VNTG"}, 0, 0),
        group({"VNTRL"}, 0, 0),
        group({"VNTH"}, 0, 0),
    };
    d.furtherGroup = group({"WZPG"}, 1, 0);
    d.startupList.push_back(group({"VNEA", "VNEB", "VNEC"}, 0, 1));
    for (const char *p : {"WZEA", "WZEB", "WZEC", "WZED", "WZEE", "WZEF", "WZEG", "WZEH", "WZEI", "WZEJ",
                          "WZEVNT"})
        d.startupList.push_back(group({p}, 1, 1));
    d.uidListServers = {{"127.0.0.1", 33001}, {"127.0.0.2", 33001}};
    return d;
}

std::mutex g_mutex;
// Built at static initialisation, so a Get before any Set returns the built-in groups; afterwards
// it is read and written only under g_mutex.
DirectoryDeployment g_values = builtin();

bool valid(const DirectoryGroup &g) { return !g.prefixes.empty(); }

std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    // An all-blank string returns early, so no length is computed from npos; the end index is
    // inclusive, hence the +1.
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep))
        out.push_back(trim(part));
    return out;
}

bool dottedIpv4(const std::string &s)
{
    in_addr a;
    return inet_pton(AF_INET, s.c_str(), &a) == 1;
}

bool prefixText(const std::string &p)
{
    if (p.size() < 4 || p.size() > 8)
        return false;
    for (char c : p)
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

bool parseGroup(const std::string &value, DirectoryGroup *g)
{
    std::vector<std::string> f = split(value, ';');
    // Fields are prefixes, transport, login kind, push and an optional server string; split trims
    // each, so "WZPA ; 1" yields "WZPA" and "1".
    if (f.size() != 4 && f.size() != 5)
        return false;
    std::stringstream prefixes(f[0]);
    // Prefixes in the first field are split on whitespace, and one bad prefix rejects the line; *g
    // is filled as parsing goes, so after a failure it is partial and the caller drops it.
    for (std::string p; prefixes >> p;) {
        if (!prefixText(p))
            return false;
        g->prefixes.push_back(p);
    }
    if (g->prefixes.empty() || (f[1] != "0" && f[1] != "1") || (f[2] != "0" && f[2] != "1") || !dottedIpv4(f[3]))
        return false;
    // Both fields were checked to be exactly "0" or "1", so the first character gives the number.
    g->transport = f[1][0] - '0';
    g->loginKind = f[2][0] - '0';
    g->push = f[3];
    if (f.size() == 5) {
        if (f[4].size() < 16 || f[4].size() > 128)
            return false;
        g->serverString = f[4];
    }
    return true;
}

bool parseServers(const std::string &value, std::vector<UidListServer> *out)
{
    for (const std::string &item : split(value, ',')) {
        // rfind takes the last colon; with none, the whole item is the host and the port keeps its
        // default of 33001.
        size_t colon = item.rfind(':');
        UidListServer s;
        s.host = item.substr(0, colon);
        if (colon != std::string::npos) {
            const std::string port = item.substr(colon + 1);
            // At most five digits keeps stoi in range before the 1 to 65535 check.
            if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
                return false;
            s.port = std::stoi(port);
        }
        if (!dottedIpv4(s.host) || s.port < 1 || s.port > 65535)
            return false;
        out->push_back(s);
    }
    return !out->empty();
}

}  // namespace

DirectoryDeployment DirectoryDeployment_Get()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_values;
}

int DirectoryDeployment_Set(const DirectoryDeployment &values)
{
    // At least three groups, because Directory_DefaultServerString reads index 2 of the first
    // table.
    if (values.firstTable.size() < 3 || values.uidListServers.empty() || !valid(values.furtherGroup))
        return -1;
    for (const DirectoryGroup &g : values.firstTable)
        if (!valid(g))
            return -1;
    for (const DirectoryGroup &g : values.startupList)
        if (!valid(g))
            return -1;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_values = values;
    return 0;
}

int DirectoryDeployment_LoadFile(const char *path)
{
    std::ifstream in(path ? path : "");
    if (!in)
        return -1;
    // Starting from the values in force means keys absent from the file keep their current values.
    DirectoryDeployment d = DirectoryDeployment_Get();
    std::vector<DirectoryGroup> first, startup;
    for (std::string line; std::getline(in, line);) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            return -1;
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        DirectoryGroup g;
        if (key == "uid_list_servers") {
            // Each uid_list_servers line replaces the whole list, so the last one wins.
            d.uidListServers.clear();
            if (!parseServers(value, &d.uidListServers))
                return -1;
        } else if (key == "first" || key == "further" || key == "startup") {
            if (!parseGroup(value, &g))
                return -1;
            if (key == "first")
                first.push_back(g);
            else if (key == "startup")
                startup.push_back(g);
            else
                d.furtherGroup = g;
        } else {
            return -1;
        }
    }
    // first and startup lines are gathered separately and replace their tables only when the file
    // has at least one; a further line replaces the single group, the last one winning.
    if (!first.empty())
        d.firstTable = first;
    if (!startup.empty())
        d.startupList = startup;
    // Every parse error returns before this, so nothing changes unless the whole file parses and
    // passes Set's checks.
    return DirectoryDeployment_Set(d);
}

std::string DirectoryGroup_ServerString(const DirectoryGroup &group)
{
    if (!group.serverString.empty())
        return group.serverString;
    std::string s = WZ_BuiltinServerString();
    // The PPCS stand-in reads the server list alone: no check-table part.
    if (group.transport == 0) {
        size_t dash = s.find('-');
        if (dash != std::string::npos)
            s.resize(dash);
    }
    return s;
}

std::string Directory_DefaultServerString(int transport)
{
    DirectoryDeployment d = DirectoryDeployment_Get();
    // Index 0 for transport 0 and index 2 for any other value; Set guarantees the index exists.
    return DirectoryGroup_ServerString(d.firstTable[transport == 0 ? 0 : 2]);
}

std::string Directory_DefaultPushServer()
{
    return DirectoryDeployment_Get().firstTable[0].push;
}
