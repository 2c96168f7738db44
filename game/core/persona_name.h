#pragma once
// The player's Steam persona name as the game shows it: at most 15 bytes, drawn with the font's
// capitals, digits and a few signs.

// Copies the first 16 bytes of name into out[16], ends it at byte 15 and filters every byte:
// lower-case letters are raised, the font's characters stay, anything else becomes a space.
void filterPersonaName(const char* name, char out[16]);

// Reads the own persona name from Steam into personaName (empty when Steam gives none).
void readPersonaName();
