#include "WzP2PSDK/p2p/DirectoryDeployment.h"

#include "p2pstack/ServerString.h"

#include <mutex>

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
DirectoryDeployment g_values = builtin();

bool valid(const DirectoryGroup &g) { return !g.prefixes.empty(); }

}  // namespace

DirectoryDeployment DirectoryDeployment_Get()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_values;
}

int DirectoryDeployment_Set(const DirectoryDeployment &values)
{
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
    return DirectoryGroup_ServerString(d.firstTable[transport == 0 ? 0 : 2]);
}

std::string Directory_DefaultPushServer()
{
    return DirectoryDeployment_Get().firstTable[0].push;
}
