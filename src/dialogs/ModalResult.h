#pragma once

// What a modal window hands back from exec(): 1 means go ahead, 2 means drop it.
enum ModalResult { mrOk = 1, mrCancel = 2 };
