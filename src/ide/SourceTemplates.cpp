#include "ide/SourceTemplates.h"

#include "window/SourceTable.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

// Labels in column 1, instructions in column 25, comments mostly in 57.
constexpr const char* kZX48 = R"tpl(; This is a basic template file for writing 48K Spectrum code.

AppFilename             equ "NewFile"

AppFirst                equ $8000                       ; First byte of code (uncontended memory)

                        tarnemulate "48K","ULA+"

; Start planting code here. (When generating a tape file we start saving from here)

                        org AppFirst

AppEntry                halt                            ; Replace these lines with your code
                        jp AppEntry

; Stop planting code after this. (When generating a tape file we save bytes below here)

AppLast                 equ *-1                         ; The last used byte's address

; Setup the emulation registers, so Tarn can emulate this code correctly.

                        profile AppFirst,AppLast-AppFirst+1 ; Enable profiling for all the code

Tarn_PC                 equ AppEntry                    ; Tell the emulator where to start
Tarn_SP                 equ $FF40                       ; Tell the emulator where to put the stack

; Generate a snapshot file, for emulators.

                        output_szx AppFilename+".szx",$0000,AppEntry

; If you want a fancy loader, you need a loading screen
;                       import_bin AppFilename+".scr",$4000

; Generate a tape file, with a loader.

                        output_tzx AppFilename+".tzx",AppFilename,"",AppFirst,AppLast-AppFirst,1,AppEntry
)tpl";

constexpr const char* kZX128 = R"tpl(; This is a basic template file for writing 128K Spectrum code.

AppFilename             equ "NewFile"

AppFirst                equ $8000                       ; First byte of code (uncontended memory)

                        tarnemulate "128K","ULA+"

; Start planting code here. (When generating a tape file we start saving from here)

                        org AppFirst

AppEntry                halt                            ; Replace these lines with your code
                        jp AppEntry

; Stop planting code after this. (When generating a tape file we save bytes below here)

AppLast                 equ *-1                         ; The last used byte's address

; Setup the emulation registers, so Tarn can emulate this code correctly.

                        profile AppFirst,AppLast-AppFirst+1 ; Enable profiling for all the code

Tarn_PC                 equ AppEntry                    ; Tell the emulator where to start
Tarn_SP                 equ $FF46                       ; Tell the emulator where to put the stack

; Generate a snapshot file, for emulators.

                        output_szx AppFilename+".szx",$0000,AppEntry

; If you want a fancy loader, you need a loading screen
;                       import_bin AppFilename+".scr",$4000

; Generate a tape file, with a loader.

                        output_tzx AppFilename+".tzx",AppFilename,"",AppFirst,AppLast-AppFirst,1,AppEntry
)tpl";

constexpr const char* kZX2 = R"tpl(; This is a basic template file for writing +2/+3 Spectrum code.
; Note that Tarn's emulation for this model is untested, especially memory contention timings.

AppFilename             equ "NewFile"

AppFirst                equ $8000                       ; First byte of code (uncontended memory)

                        tarnemulate "3","ULA+"

; Start planting code here. (When generating a tape file we start saving from here)

                        org AppFirst

AppEntry                halt                            ; Replace these lines with your code
                        jp AppEntry

; Stop planting code after this. (When generating a tape file we save bytes below here)

AppLast                 equ *-1                         ; The last used byte's address

; Setup the emulation registers, so Tarn can emulate this code correctly.

                        profile AppFirst,AppLast-AppFirst+1 ; Enable profiling for all the code

Tarn_PC                 equ AppEntry                    ; Tell the emulator where to start
Tarn_SP                 equ $FF44                       ; Tell the emulator where to put the stack

; Generate a snapshot file, for emulators.

                        output_szx AppFilename+".szx",$0000,AppEntry

; If you want a fancy loader, you need a loading screen
;                       import_bin AppFilename+".scr",$4000

; Generate a tape file, with a loader.

                        output_tzx AppFilename+".tzx",AppFilename,"",AppFirst,AppLast-AppFirst,1,AppEntry
)tpl";

// The bot binary goes to the "botCode" folder beside the program, where
// the Battle page looks for competitors.
constexpr const char* kBattle =
    R"tpl(; This is a basic template file for writing a Battle tank driver

AppFilename             equ "MyTank"

; Your code starts at $0000, in a complete Z80 with 64K of RAM.
; The documentation lists the I/O ports that talk to the tank.

                        tarnemulate "Battle"

                        org $0000

AppEntry                halt                            ; Replace these lines with your code
                        jp AppEntry

Tarn_PC                 equ 0

qoSupportStringEscapes=true

                        output_bin TARNEXECDIR+"botCode/"+AppFilename+".tz8",0,*   ; The tanks are raw binary files called *.tz8
                        tarnprint TARNEXECDIR+"botCode/"+AppFilename+".tz8"
)tpl";

constexpr SourceTemplate kTemplates[] = {
    {"New &ZX Spectrum (48K)", "mTemplateZX48", kZX48},
    {"New ZX Spectrum (&128K)", "mTemplateZX128", kZX128},
    {"New ZX Spectrum (&2+/3)", "mTemplateZX2", kZX2},
    {"New &Battle Source", "mTemplateBattle", kBattle},
};

}  // namespace

std::span<const SourceTemplate> SourceTemplates() {
  return kTemplates;
}

const SourceTemplate* FindSourceTemplate(const std::string& Memo) {
  for (const SourceTemplate& t : kTemplates)
    if (Memo == t.memo) return &t;
  return nullptr;
}

std::vector<std::string> TemplateLines(const SourceTemplate& T) {
  std::vector<std::string> lines;
  std::string line;
  for (const char* p = T.text; *p; ++p) {
    if (*p == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += *p;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool SourceTemplatesArea::NewFromTemplate(const std::string& Memo) {
  const SourceTemplate* t = FindSourceTemplate(Memo);
  if (!t) return false;
  if (EmulatorStop) EmulatorStop();
  if (TarnCheckSave && !TarnCheckSave()) return false;
  if (Memo == "mTemplateInv48" && ShowSourcePage) ShowSourcePage();
  if (TarnClearSources) TarnClearSources();
  TSource& main = window_.sources().SourceFiles[0];
  main.FileName = "NEWFILE.ASM";
  main.ShortName = "NEWFILE.ASM";
  main.bIsAMainFile = true;
  if (SetCaption) SetCaption("Tarn-ish [" + main.FileName + "]");
  main.Lines = TemplateLines(*t);
  if (LoadEditor0) LoadEditor0(main.Lines);
  return true;
}

}  // namespace tarn
