// Size of one PCM word for a sample format code (0 for codes the plug-in does not know).
#pragma once

int bytesPerSample(int sampleFormat);
