#pragma once

// The main window's grids by what they show, as the shell names them to the grids' presenter: the photo grid, the
// face grid (the faces waiting for a name), the tag grid and the trash.
enum class GridRole { Photos, Faces, Tags, Trash };
