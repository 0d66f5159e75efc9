#pragma once
// Deployment data of the P2P stack: the values that this stack, the devices
// and the P2P servers of one deployment must share, and that nothing in the
// protocol fixes. They are this project's own; a real deployment replaces
// them (StackDeployment_Set, or a key=value file read at start with
// StackDeployment_LoadFile) before the stack initialises.
//
//  - the server-string cipher: the 676 two-letter units are shuffled by a
//    seeded generator; a unit's position p stands for the printable character
//    0x20 + p % 95;
//  - the device-ID check: MD5 over key text, marker, UID number + offset and
//    the table entry's prefix text; the check code is the first
//    uidCodeLength digest bytes mapped to 'A' + byte % 26;
//  - the built-in P2P servers: loopback addresses, where the test peer
//    serves, so that nothing reaches a host of anyone's out of the box;
//  - the address towards which the local-address probe asks the routing
//    table (a resolver's address in a real deployment; the probe sends
//    nothing to it).
#include <cstdint>
#include <string>
#include <vector>

struct StackDeployment {
    uint32_t cipherSeed = 0x5A17C0DE;          // shuffles the cipher table
    std::string uidCheckMarker = "#wzp2p-uid#"; // fixed text between key and number
    int32_t uidNumberOffset = 1;                // the check hashes number + offset
    int uidCodeLength = 8;                      // letters of the derived check code (1..16)
    std::vector<std::string> builtinServers = {"127.0.0.1"};  // 1..6 hosts
    std::string localProbeHost = "127.0.0.1";  // dotted IPv4 text
    uint16_t localProbePort = 80;               // 1..65535
};

// The values in force (the built-in ones until replaced).
StackDeployment StackDeployment_Get();
// Replaces the values; -1 (nothing changed) when one is out of range. The
// cipher table is rebuilt at the next WZ_CodeTableInit after WZ_CodeTableFree.
int StackDeployment_Set(const StackDeployment &values);
// Reads "key = value" lines (cipher_seed, uid_check_marker, uid_number_offset,
// uid_code_length, builtin_servers as a comma-separated list,
// local_probe_host, local_probe_port; a line starting
// with "#" is a comment) over the values in force and sets
// them. 0, or -1 when the file cannot be read or a line is malformed
// (nothing changed then).
int StackDeployment_LoadFile(const char *path);
