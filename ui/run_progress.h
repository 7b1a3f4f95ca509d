// How far an unzip run has come, shown in front of the dialog's caption as the share of the
// archive read so far ("37% - Tarvel Self-Extractor - setup.run"), so that a long run shows its
// progress wherever the caption is shown. The status line keeps its own texts.
#pragma once

namespace sfx {

// Before a run: notes the dialog's caption and where the archive ends; the position of the own
// file is left for the run to set.
void StartProgress();
// During a run, whenever input has been read: the caption, when the whole percent changed.
void ShowProgress();
// After a run, however it ended: the plain caption again.
void EndProgress();

} // namespace sfx
