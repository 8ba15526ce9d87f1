// Stand-in for the analyse button's handler, so that the start-up's open action ("/d" or an
// archive path alone) has a handler to click before the extraction pipeline joins the form. It
// does nothing: the archive is neither read nor extracted. The extraction pipeline brings the
// real btn1Click; this file goes when it does.
#include "uMainForm.h"

namespace archiver {

void TfrmExtracter::btn1Click(win::Window*) {}

}  // namespace archiver
