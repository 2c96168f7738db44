# A target of the fixture: both make one file.

game-folder/image/shared.idb: art/shared.bank
	bankbuild build art/shared.bank -o game-folder/image/shared.idb

second: game-folder/image/shared.idb
