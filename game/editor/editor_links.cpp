/*
 * Holds the zero-initialised editor link table, answers the world's editor questions through
 * lambdas over the global editor, and runs a frame that draws the room, unless hidden, before the
 * editor updates.
 */
#include "game/editor/editor_links.h"

#include "game/core/text.h"
#include "game/editor/editor.h"
#include "game/world/room.h"
#include "game/world/world_links.h"

t_editorLinks editorLinks = {};

void connectEditorToWorld()
{
    worldLinks.clearEditorSaved = [] { editor.saved = 0; };
    worldLinks.tilesetEditorActive = [] { return editor.active && editor.kind == EDITOR_TILESET ? 1 : 0; };
    worldLinks.editorActive = [] { return editor.active ? 1 : 0; };
}

void editorHostFrame()
{
    setScreenLayout(editorWantsCentreLayout() ? LAYOUT_CENTRE : LAYOUT_PLAY);
    if (!editor.hideRoom)
        currentRoom.draw(editor.active);
    editor.hideRoom = 0;
    editor.update();
}
