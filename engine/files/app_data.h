#pragma once
// Inside the file layer: composing and preparing names under the application-data root.

// root/subFolder/name into out; false when there is no root or the name would not fit.
bool composeAppDataName(const char* name, const char* subFolder, char* out, int capacity);

// Creates root/subFolder and the folder part of fullName when they are missing (mode 0700).
void makeAppDataFolders(const char* subFolder, const char* fullName);
