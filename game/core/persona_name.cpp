/*
 * Turns the Steam persona name into text the game's font can draw: readPersonaName fetches it
 * through the Steam interfaces, and filterPersonaName writes the mapped bytes into personaName.
 */
#include "game/core/persona_name.h"

#include "game/core/app_globals.h"
#include "steamworks/steam_api.h"

#include <cstring>

void filterPersonaName(const char* name, char out[16])
{
    std::memset(out, 0, 16);
    std::strncpy(out, name, 16);
    // Without this byte, a name of 16 bytes or more would have no terminator; with it, at most 15
    // bytes remain.
    out[15] = 0;
    for (int i = 0; i < 16; i++) {
        const unsigned char c = (unsigned char)out[i];
        if (c >= 'a' && c <= 'z')
            out[i] = char(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == 0 || std::strchr(" .-,!():?@", c))
            continue;
        else
            out[i] = ' ';
    }
}

void readPersonaName()
{
    personaName[0] = 0;
    ISteamUser* user = SteamUser();
    ISteamFriends* friends = SteamFriends();
    if (!user || !friends)
        return;
    const char* name = friends->GetFriendPersonaName(user->GetSteamID());
    if (name)
        filterPersonaName(name, personaName);
}
