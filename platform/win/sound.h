// Playing the embedded WAVE sounds.
#pragma once

#include "platform/win/types.h"

#define SND_SYNC 0x00000000
#define SND_ASYNC 0x00000001
#define SND_NODEFAULT 0x00000002
#define SND_MEMORY 0x00000004
#define SND_LOOP 0x00000008
#define SND_NOSTOP 0x00000010
#define SND_PURGE 0x00000040
#define SND_NOWAIT 0x00002000
#define SND_ALIAS 0x00010000
#define SND_FILENAME 0x00020000
#define SND_RESOURCE 0x00040004

// Plays a WAVE sound: a resource of the program (SND_RESOURCE, name a MAKEINTRESOURCE id or
// "#n"), a file (SND_FILENAME, or a name with no source flag) or a RIFF image in memory
// (SND_MEMORY). A new sound stops the one playing, unless SND_NOSTOP asks to fail instead.
// SND_ASYNC returns once playing has started; SND_LOOP (with SND_ASYNC) repeats until the next
// call. A null sound stops whatever plays and returns TRUE. Sound goes to the ALSA device named
// by $CALDRIX_SOUND_DEVICE (default "default"); with no device, or data that is not 8- or
// 16-bit PCM, nothing plays and the result is FALSE. There is no default sound to fall back on.
BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);

inline BOOL PlaySound(LPCSTR sound, HMODULE module, DWORD flags) { return PlaySoundA(sound, module, flags); }
