#pragma once

class TDrawModel;
class TFrmMain;
class TfrmNameImport;
class TfrmName;
class TfrmSetting;
class TFrmPrize;
class TfrmPrizeEdit;
class TfrmCreateNum;
class TfrmDrawRecord;
class TfrmConsole;

// The program's windows, each created once at start-up and alive until the end.
struct TAppWindows {
    TDrawModel* Draw = nullptr; // the draw the stage and the console show
    TFrmMain* FrmMain = nullptr;
    TfrmNameImport* frmNameImport = nullptr;
    TfrmName* frmName = nullptr;
    TfrmSetting* frmSetting = nullptr;
    TFrmPrize* FrmPrize = nullptr;
    TfrmPrizeEdit* frmPrizeEdit = nullptr;
    TfrmCreateNum* frmCreateNum = nullptr;
    TfrmDrawRecord* frmDrawRecord = nullptr;
    TfrmConsole* frmConsole = nullptr;
    bool Ending = false; // the operator agreed to end the program: its windows close without asking
};

// The windows reach one another here; the stage is named only, so no window depends on it.
TAppWindows& AppWindows();
