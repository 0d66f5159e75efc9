#pragma once
// Deployment data of the UID-prefix directory: the built-in rows written at
// start, the two UID-list servers and the default push server. These are this
// project's own values; a real deployment replaces them (DirectoryDeployment_Set
// at start, before the directory is seeded). Every built-in address is a
// loopback address, where the test peer serves.
//
// A group's server string is built at run time with the stack's own cipher
// from the stack's built-in servers: transport 1 strings end in "-$$",
// transport 0 strings carry the server list alone (no dash).
#include <string>
#include <vector>

struct DirectoryGroup {
    std::vector<std::string> prefixes;  // 4 to 8 capital letters each
    int transport = 1;                  // "sdkv": 0 the PPCS stand-in, 1 the own stack
    int loginKind = 0;                  // "pwd": 1 encrypted login, 0 plain
    std::string push;                   // dotted IPv4 push server; "push2" repeats it
    std::string serverString;           // empty: derived from the stack's built-in servers
};

struct UidListServer {
    std::string host;  // dotted IPv4 text
    int port = 33001;
};

struct DirectoryDeployment {
    std::vector<DirectoryGroup> firstTable;    // 8 groups, written into an empty directory
    DirectoryGroup furtherGroup;               // merged at every start
    std::vector<DirectoryGroup> startupList;   // merged at every start, in order
    std::vector<UidListServer> uidListServers; // tried in order (two)
};

// The values in force (the built-in ones until replaced).
DirectoryDeployment DirectoryDeployment_Get();
// Replaces the values; -1 (nothing changed) when the first table has fewer
// than three groups, a group has no prefix, or no UID-list server is given.
int DirectoryDeployment_Set(const DirectoryDeployment &values);

// Reads a deployment file over the values in force and sets them. Lines:
//   uid_list_servers = host:port, host:port
//   first   = PREFIX PREFIX ; transport ; login kind ; push [; server string]
//   further = PREFIX ; transport ; login kind ; push [; server string]
//   startup = PREFIX PREFIX ; transport ; login kind ; push [; server string]
// "first" and "startup" lines, in order, replace the whole first table and
// start-up list; "#" starts a comment. 0, or -1 when the file cannot be read
// or a line is malformed (nothing changed then).
int DirectoryDeployment_LoadFile(const char *path);

// The server string of a group: its own, or the one derived for its transport.
std::string DirectoryGroup_ServerString(const DirectoryGroup &group);

// Transport start-up strings: the first table's first group (transport 0)
// and third group (transport 1).
std::string Directory_DefaultServerString(int transport);
// The push address of the first table's first group.
std::string Directory_DefaultPushServer();
