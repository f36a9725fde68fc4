/*
 * Holds the texts of the new-source templates and puts a chosen one into the main source. A table
 * ties each menu caption and memo name to a function that returns its text; the three plain
 * Spectrum texts are filled in from one shared skeleton, while the Battle and Space Invaders texts
 * are stored whole. NewFromTemplate looks the memo up in that table, asks about unsaved work,
 * clears the old sources, and only then splits the text into lines for source record 0 and editor
 * 0. The hooks it calls on the way are optional and are tested before use.
 */
#include "ide/SourceTemplates.h"

#include <utility>

#include "window/SourceTable.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

// The Spectrum skeleton: labels in column 1, instructions in column 25,
// comments mostly in 57. "@WHAT@", "@NOTE@" (a second line, or nothing),
// "@MODEL@" and "@SP@" are filled in per model.
constexpr const char* kSpectrumSkeleton =
    R"tpl(; This is a basic template file for writing @WHAT@ Spectrum code.
@NOTE@
AppFilename             equ "NewFile"

AppFirst                equ $8000                       ; First byte of code (uncontended memory)

                        tarnemulate "@MODEL@","ULA+"

; Start planting code here. (When generating a tape file we start saving from here)

                        org AppFirst

AppEntry                halt                            ; Replace these lines with your code
                        jp AppEntry

; Stop planting code after this. (When generating a tape file we save bytes below here)

AppLast                 equ *-1                         ; The last used byte's address

; Setup the emulation registers, so Tarn can emulate this code correctly.

                        profile AppFirst,AppLast-AppFirst+1 ; Enable profiling for all the code

Tarn_PC                 equ AppEntry                    ; Tell the emulator where to start
Tarn_SP                 equ $@SP@                       ; Tell the emulator where to put the stack

; Generate a snapshot file, for emulators.

                        output_szx AppFilename+".szx",$0000,AppEntry

; If you want a fancy loader, you need a loading screen
;                       import_bin AppFilename+".scr",$4000

; Generate a tape file, with a loader.

                        output_tzx AppFilename+".tzx",AppFilename,"",AppFirst,AppLast-AppFirst,1,AppEntry
)tpl";

// Fills a private copy of the skeleton with the values for one model. What goes into the heading
// comment, Model into the tarnemulate line and SP into the Tarn_SP line. SP must be bare hex
// digits, because the skeleton already has the "$" in front of the marker: "FF40" gives "equ
// $FF40". An empty Note is allowed and leaves just a blank line under the heading.
std::string spectrumTemplate(const std::string& What, const std::string& Note,
                             const std::string& Model, const std::string& SP) {
  // The skeleton is a constant shared by three models, so the replacements need a string of their
  // own to work on.
  std::string t = kSpectrumSkeleton;
  // The note's key takes in the line end after the marker, so that the value decides how many
  // lines there are. An empty note turns "@NOTE@\n" into "\n", which leaves one blank line between
  // the heading and AppFilename. A note such as "; x" becomes "; x\n\n", which is the note's own
  // line and then the same blank line. With the bare marker as key, the skeleton's own line end
  // would stay behind and add another blank line in both cases.
  const std::pair<std::string, std::string> fields[] = {
      {"@WHAT@", What},
      {"@NOTE@\n", Note.empty() ? "\n" : Note + "\n\n"},
      {"@MODEL@", Model},
      {"@SP@", SP}};
  // Replaces each occurrence of one marker before going on to the next field. The search resumes
  // just behind the inserted value, so after "48K" goes in at position p it continues at p + 3;
  // resuming at p would loop forever on a value that contained its own marker. Later fields do
  // scan text inserted by earlier ones, though: a Note containing "@SP@" would have the stack
  // address put into it. Keep markers out of the values, or mind the order of the fields.
  for (const auto& [key, value] : fields)
    for (std::size_t at = t.find(key); at != std::string::npos; at = t.find(key, at + value.size()))
      t.replace(at, key.size(), value);
  return t;
}

// The text is built on the first call and kept in a function-local static, so later calls cost
// nothing and the returned reference stays good until the program shuts down. The language makes
// that first initialisation happen once even when several threads call together. The other text
// functions below work the same way, which is what lets SourceTemplate::text return a reference.
const std::string& zx48() {
  // With these values the heading reads "writing 48K Spectrum code.", a blank line follows it, and
  // the stack line becomes "Tarn_SP equ $FF40".
  static const std::string t = spectrumTemplate("48K", "", "48K", "FF40");
  return t;
}
// Differs from the 48K text in three places only: the heading, the model given to tarnemulate, and
// the stack address, which is $FF46 here.
const std::string& zx128() {
  static const std::string t = spectrumTemplate("128K", "", "128K", "FF46");
  return t;
}
// The one Spectrum text with a note. Heading and emulator model differ here: the reader sees
// "+2/+3", but tarnemulate is given "3". The note is a single string joined from two literals, and
// it has to begin with "; " because it lands in the assembler source as a line of its own.
const std::string& zx2() {
  static const std::string t = spectrumTemplate(
      "+2/+3",
      "; Note that Tarn's emulation for this model is untested, especially memory contention "
      "timings.",
      "3", "FF44");
  return t;
}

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

// A whole game to play with at once: the player's base, bullets, bombs, five
// rows of invaders that speed up wave by wave, score and lives.
constexpr const char* kInv48 = R"tpl(; Space Invaders for the 48K ZX Spectrum.
; Written as a joke in 1983, to see whether a whole game fitted into an afternoon.
; Keys: Z moves left, X moves right, SPACE fires (and starts a new game).

; Space Invaders for the 48K ZX Spectrum.
; Written as a joke in 1983, to see whether a whole game fitted into an afternoon.
; Keys: Z moves left, X moves right, SPACE fires (and starts a new game).

                        emulate_spectrum "48K"

                        org $8000

; ---- Constants ------------------------------------------------------------

ScreenBase              equ $4000
AttrBase                equ $5800
StatusRow               equ 0
TopRow                  equ 2                           ; the invaders' first row
PlayerRow               equ 22
InvRows                 equ 5
InvCols                 equ 8
GridSpan                equ 2*InvCols-1                 ; columns the grid covers
KeysCapsToV             equ $FE                         ; half-row CAPS SHIFT, Z, X, C, V
KeysSpaceToB            equ $7F                         ; half-row SPACE, SYM SHIFT, M, N, B
VectorTable             equ $FE00                       ; IM 2: 257 bytes of $FD
VectorJump              equ $FDFD

; ---- Start-up -------------------------------------------------------------

Start                   di
                        ld sp,$FDF0
                        ld hl,VectorTable               ; every vector points at $FDFD
                        ld de,VectorTable+1
                        ld bc,256
                        ld (hl),$FD
                        ldir
                        ld a,$C3                        ; jp Interrupt
                        ld (VectorJump),a
                        ld hl,Interrupt
                        ld (VectorJump+1),hl
                        ld a,VectorTable/256
                        ld i,a
                        im 2
                        ei

NewGame                 ld hl,0
                        ld (Score),hl
                        ld a,3
                        ld (Lives),a
                        ld a,12
                        ld (Speed),a

NewWave                 call ResetWave
                        call DrawStatus

; ---- The game loop: one pass per frame ------------------------------------

MainLoop                halt
                        call MovePlayer
                        call MoveBullet
                        call MoveBomb
                        call StepInvaders
                        ld a,(WaveCleared)
                        or a
                        jr nz,NextWave
                        ld a,(GameOver)
                        or a
                        jr z,MainLoop

; Game over: the border flashes until SPACE starts a new game.
GameOverWait            ld b,50
GOWDelay                halt
                        djnz GOWDelay
GOWLoop                 halt
                        ld a,(Frame)
                        rrca
                        rrca
                        and 7
                        out ($FE),a
                        ld a,KeysSpaceToB
                        in a,($FE)
                        rra
                        jr c,GOWLoop
                        xor a
                        out ($FE),a
                        jp NewGame

; Every invader is gone: the next wave comes faster.
NextWave                ld a,(Speed)
                        cp 3
                        jr c,NewWave
                        sub 2
                        ld (Speed),a
                        jr NewWave

Interrupt               push af
                        ld a,(Frame)
                        inc a
                        ld (Frame),a
                        pop af
                        ei
                        reti

; ---- A new wave -------------------------------------------------------------

ResetWave               ld hl,Alive
                        ld b,InvRows*InvCols
RWLoop                  ld (hl),1
                        inc hl
                        djnz RWLoop
                        ld a,InvRows*InvCols
                        ld (AliveCount),a
                        ld a,8
                        ld (GridX),a
                        ld a,TopRow
                        ld (GridY),a
                        ld a,1
                        ld (Dir),a
                        xor a
                        ld (BulletOn),a
                        ld (BombOn),a
                        ld (GameOver),a
                        ld (WaveCleared),a
                        ld (AnimFrame),a
                        ld a,15
                        ld (PlayerX),a
                        ld a,(Speed)
                        ld (MoveTimer),a
                        call ClearScreen
                        call DrawInvaders
                        jp DrawPlayer

ClearScreen             ld hl,ScreenBase
                        ld de,ScreenBase+1
                        ld bc,6143
                        ld (hl),0
                        ldir
                        ld hl,AttrBase                  ; one colour per character row
                        ld de,RowAttrs
                        ld c,24
CSRow                   ld a,(de)
                        inc de
                        ld b,32
CSCell                  ld (hl),a
                        inc hl
                        djnz CSCell
                        dec c
                        jr nz,CSRow
                        xor a
                        out ($FE),a
                        ret

; ---- The player ---------------------------------------------------------------

MovePlayer              ld a,(Frame)                    ; moves every other frame
                        and 1
                        jr nz,MPFire
                        ld a,KeysCapsToV
                        in a,($FE)
                        ld c,a
                        ld a,(PlayerX)
                        ld b,a
                        bit 1,c                         ; Z
                        jr nz,MPNotLeft
                        or a
                        jr z,MPNotLeft
                        dec b
MPNotLeft               bit 2,c                         ; X
                        jr nz,MPNotRight
                        ld a,b
                        cp 31
                        jr z,MPNotRight
                        inc b
MPNotRight              ld a,(PlayerX)
                        cp b
                        jr z,MPFire
                        push bc
                        ld c,a
                        ld b,PlayerRow
                        ld de,GlyphBlank
                        call DrawGlyph
                        pop bc
                        ld a,b
                        ld (PlayerX),a
                        call DrawPlayer
MPFire                  ld a,(BulletOn)                 ; one bullet at a time
                        or a
                        ret nz
                        ld a,KeysSpaceToB
                        in a,($FE)
                        rra
                        ret c
                        ld a,1
                        ld (BulletOn),a
                        ld a,(PlayerX)
                        ld (BulletX),a
                        ld a,PlayerRow
                        ld (BulletY),a
                        ret

DrawPlayer              ld a,(PlayerX)
                        ld c,a
                        ld b,PlayerRow
                        ld de,GlyphPlayer
                        jp DrawGlyph

; ---- The player's bullet: one row up per frame ---------------------------------

MoveBullet              ld a,(BulletOn)
                        or a
                        ret z
                        ld a,(BulletY)
                        ld b,a
                        ld a,(BulletX)
                        ld c,a
                        ld a,b
                        cp PlayerRow
                        jr z,MBMove
                        ld de,GlyphBlank
                        call DrawGlyph
MBMove                  dec b
                        ld a,b
                        ld (BulletY),a
                        cp TopRow
                        jr c,MBOff
                        push bc
                        call InvaderAt
                        pop bc
                        jr nz,MBHit
                        ld de,GlyphBullet
                        jp DrawGlyph
MBHit                   ld (hl),0
                        ld de,GlyphBlank
                        call DrawGlyph
                        ld hl,AliveCount
                        dec (hl)
                        jr nz,MBScore
                        ld a,1
                        ld (WaveCleared),a
MBScore                 ld hl,(Score)
                        ld de,10
                        add hl,de
                        ld (Score),hl
                        call DrawStatus
MBOff                   xor a
                        ld (BulletOn),a
                        ret

; Is there a live invader in row b, column c? NZ when there is, with hl
; at its entry of Alive.
InvaderAt               ld a,(GridY)
                        ld d,a
                        ld a,b
                        sub d
                        jr c,IAMiss
                        bit 0,a
                        jr nz,IAMiss
                        rra
                        cp InvRows
                        jr nc,IAMiss
                        ld e,a
                        ld a,(GridX)
                        ld d,a
                        ld a,c
                        sub d
                        jr c,IAMiss
                        bit 0,a
                        jr nz,IAMiss
                        rra
                        cp InvCols
                        jr nc,IAMiss
                        ld d,a
                        ld a,e
                        add a,a
                        add a,a
                        add a,a
                        add a,d
                        ld e,a
                        ld d,0
                        ld hl,Alive
                        add hl,de
                        ld a,(hl)
                        or a
                        ret
IAMiss                  xor a
                        ret

; ---- The invaders' bombs: one row down every other frame --------------------------

MoveBomb                ld a,(BombOn)
                        or a
                        ret z
                        ld a,(Frame)
                        and 1
                        ret nz
                        ld a,(BombY)
                        ld b,a
                        ld a,(BombX)
                        ld c,a
                        ld de,GlyphBlank
                        call DrawGlyph
                        inc b
                        ld a,b
                        ld (BombY),a
                        cp PlayerRow
                        jr z,MBPlayerRow
                        ld de,GlyphBomb
                        jp DrawGlyph
MBPlayerRow             ld a,(PlayerX)
                        cp c
                        jr nz,MBombOff
                        ld hl,Lives                     ; hit
                        dec (hl)
                        jr nz,MBHitShow
                        ld a,1
                        ld (GameOver),a
MBHitShow               call DrawStatus
                        ld a,2                          ; a red border for half a second
                        out ($FE),a
                        ld b,25
MBWait                  halt
                        djnz MBWait
                        xor a
                        out ($FE),a
                        call DrawPlayer
MBombOff                xor a
                        ld (BombOn),a
                        ret

; ---- The invaders: a step sideways every Speed frames, down at the edges ---------

StepInvaders            ld a,(MoveTimer)
                        dec a
                        ld (MoveTimer),a
                        ret nz
                        ld a,(Speed)
                        ld (MoveTimer),a
                        ld a,(AnimFrame)
                        xor 1
                        ld (AnimFrame),a
                        ld a,(Dir)
                        ld b,a
                        ld a,(GridX)
                        add a,b
                        cp 32-GridSpan+1                ; also catches -1
                        jr nc,SIDescend
                        ld (GridX),a
                        jr SIDraw
SIDescend               ld a,(Dir)
                        neg
                        ld (Dir),a
                        ld a,(GridY)
                        inc a
                        ld (GridY),a
                        add a,2*(InvRows-1)
                        cp PlayerRow
                        jr c,SIDraw
                        ld a,1                          ; they have landed
                        ld (GameOver),a
SIDraw                  call DrawInvaders
                        ld a,(BombOn)
                        or a
                        ret nz
                        call Random                     ; a bomb from the lowest invader of a column
                        and InvCols-1
                        ld c,a
                        ld b,InvRows-1
SIBombRow               ld a,b
                        add a,a
                        add a,a
                        add a,a
                        add a,c
                        ld e,a
                        ld d,0
                        ld hl,Alive
                        add hl,de
                        ld a,(hl)
                        or a
                        jr nz,SIBombFound
                        dec b
                        jp p,SIBombRow
                        ret
SIBombFound             ld a,(GridY)
                        add a,b
                        add a,b
                        inc a
                        ld (BombY),a
                        ld a,(GridX)
                        add a,c
                        add a,c
                        ld (BombX),a
                        ld a,1
                        ld (BombOn),a
                        ret

; Draws the five rows of invaders, each with a blank cell either side and
; the row above it cleared, so that a step leaves no trail.
DrawInvaders            ld hl,Alive
                        ld (DIPtr),hl
                        ld a,(GridY)
                        ld b,a
                        ld a,InvRows
                        ld (DICount),a
DIRow                   push bc
                        dec b
                        call ClearRow
                        pop bc
                        ld a,(GridX)
                        dec a
                        ld c,a
                        ld a,GridSpan+2
                        ld (DICells),a
                        ld a,1                          ; the first cell is a gap
                        ld (DIPhase),a
DICell                  ld a,c
                        cp 32
                        jr nc,DINext
                        ld de,GlyphBlank
                        ld a,(DIPhase)
                        or a
                        jr nz,DIDraw
                        ld hl,(DIPtr)
                        ld a,(hl)
                        or a
                        jr z,DIDraw
                        call InvaderGlyph
DIDraw                  call DrawGlyph
DINext                  ld a,(DIPhase)
                        or a
                        jr nz,DIGap
                        ld hl,(DIPtr)
                        inc hl
                        ld (DIPtr),hl
DIGap                   xor 1
                        ld (DIPhase),a
                        inc c
                        ld a,(DICells)
                        dec a
                        ld (DICells),a
                        jr nz,DICell
                        inc b
                        inc b
                        ld a,(DICount)
                        dec a
                        ld (DICount),a
                        jr nz,DIRow
                        ret

; de := the glyph of the current row's invaders in the current pose.
InvaderGlyph            ld de,GlyphInvA
                        ld a,(DICount)
                        cp InvRows-1
                        jr nc,IGPose
                        ld de,GlyphInvB
IGPose                  ld a,(AnimFrame)
                        or a
                        ret z
                        ld hl,8
                        add hl,de
                        ex de,hl
                        ret

; ---- Screen primitives ----------------------------------------------------------

; hl := the screen address of the top line of character row b, column c.
CellAddr                ld a,b
                        and $18
                        or ScreenBase/256
                        ld h,a
                        ld a,b
                        and 7
                        rrca
                        rrca
                        rrca
                        or c
                        ld l,a
                        ret

; Draws the 8 bytes at de into the character cell at row b, column c.
DrawGlyph               push bc
                        call CellAddr
                        ld b,8
DGLoop                  ld a,(de)
                        ld (hl),a
                        inc de
                        inc h
                        djnz DGLoop
                        pop bc
                        ret

; Clears character row b (nothing when it is off the screen).
ClearRow                ld a,b
                        cp 24
                        ret nc
                        ld c,0
                        call CellAddr
                        ld c,8
CRLine                  push hl
                        ld b,32
CRByte                  ld (hl),0
                        inc l
                        djnz CRByte
                        pop hl
                        inc h
                        dec c
                        jr nz,CRLine
                        ret

; The score (five digits) at the left of the top row, the lives at the right.
DrawStatus              ld hl,(Score)
                        ld b,StatusRow
                        ld c,0
                        ld de,10000
                        call DigitOut
                        ld de,1000
                        call DigitOut
                        ld de,100
                        call DigitOut
                        ld de,10
                        call DigitOut
                        ld de,1
                        call DigitOut
                        ld a,(Lives)
                        ld l,a
                        ld h,0
                        ld c,31
                        ld de,1
; Draws the digit hl / de at row b, column c, then c := c + 1, hl := hl mod de.
DigitOut                xor a
DOLoop                  or a
                        sbc hl,de
                        jr c,DODone
                        inc a
                        jr DOLoop
DODone                  add hl,de
                        push hl
                        ld l,a
                        ld h,0
                        add hl,hl
                        add hl,hl
                        add hl,hl
                        ld de,GlyphDigits
                        add hl,de
                        ex de,hl
                        call DrawGlyph
                        pop hl
                        inc c
                        ret

; A number 0..255, from a small generator stirred with the refresh register.
Random                  ld a,(Seed)
                        ld b,a
                        add a,a
                        add a,a
                        add a,b
                        inc a
                        ld (Seed),a
                        ld b,a
                        ld a,r
                        xor b
                        ret

; ---- Data ---------------------------------------------------------------------------

RowAttrs                db $47,$47                      ; status
                        db $43,$42,$46,$45,$44,$43,$42,$46,$45,$44
                        db $43,$42,$46,$45,$44,$43,$42,$46,$45,$44
                        db $44,$47                      ; the player, the ground

GlyphBlank              db 0,0,0,0,0,0,0,0
GlyphPlayer             db $00,$18,$18,$7E,$FF,$FF,$FF,$00
GlyphBullet             db $18,$18,$18,$18,$00,$00,$00,$00
GlyphBomb               db $00,$10,$08,$10,$08,$10,$00,$00
GlyphInvA               db $18,$3C,$7E,$DB,$FF,$24,$5A,$A5
                        db $18,$3C,$7E,$DB,$FF,$5A,$81,$42
GlyphInvB               db $24,$3C,$5A,$FF,$FF,$A5,$24,$42
                        db $24,$BD,$DB,$FF,$7E,$24,$42,$81
GlyphDigits             db $00,$3C,$46,$4A,$52,$62,$3C,$00
                        db $00,$18,$28,$08,$08,$08,$3E,$00
                        db $00,$3C,$42,$02,$3C,$40,$7E,$00
                        db $00,$3C,$42,$0C,$02,$42,$3C,$00
                        db $00,$08,$18,$28,$48,$7E,$08,$00
                        db $00,$7E,$40,$7C,$02,$42,$3C,$00
                        db $00,$3C,$40,$7C,$42,$42,$3C,$00
                        db $00,$7E,$02,$04,$08,$10,$10,$00
                        db $00,$3C,$42,$3C,$42,$42,$3C,$00
                        db $00,$3C,$42,$42,$3E,$02,$3C,$00

; ---- Variables ------------------------------------------------------------------------

Frame                   db 0
Seed                    db 17
Score                   dw 0
Lives                   db 3
Speed                   db 12
MoveTimer               db 12
GameOver                db 0
WaveCleared             db 0
AnimFrame               db 0
Dir                     db 1
GridX                   db 8
GridY                   db TopRow
PlayerX                 db 15
BulletOn                db 0
BulletX                 db 0
BulletY                 db 0
BombOn                  db 0
BombX                   db 0
BombY                   db 0
AliveCount              db 0
DIPtr                   dw 0
DICount                 db 0
DICells                 db 0
DIPhase                 db 0
Alive                   ds InvRows*InvCols

Tarn_PC                 equ Start
)tpl";

// Returned as stored, without a pass through spectrumTemplate, so a marker such as "@MODEL@"
// written into this text would reach the user unchanged. Inside the text, Tarn_PC is the plain
// number 0 and not the AppEntry label. The two agree because AppEntry is the first thing after
// "org $0000"; code placed in front of it would shift the label but not the start address.
const std::string& battle() {
  // The text is a raw string literal, so quotes and backslashes in it need no escaping. Only the
  // sequence of a closing bracket, "tpl" and a quote ends it, and that must not occur in the
  // assembler source.
  static const std::string t = kBattle;
  return t;
}
// The stored game depends on its memory layout. The vector table at $FE00 is 257 bytes of $FD, one
// set by hand and 256 copied by ldir, so whatever low byte the interrupt picks up, the address
// read is $FDFD. The jump placed there fills $FDFD to $FDFF, right below the table, and the stack
// starts lower still, at $FDF0, and grows away from both. Moving one of the three means checking
// the other two. The main loop also waits on halt, so it needs these interrupts running.
const std::string& inv48() {
  // InvCols cannot be changed alone: InvaderAt and StepInvaders multiply the row by 8 with three
  // doublings, and the bomb's column comes from masking with InvCols-1, which needs a power of
  // two. Sideways, the grid spans 15 columns and GridX runs from 0 to 17; a step to 18, or to -1,
  // which is 255 unsigned, fails the same compare and moves the grid down. Landing comes when
  // GridY+8 reaches row 22. Speed starts at 12 and drops by 2 a wave to 2, where it stays.
  static const std::string t = kInv48;
  return t;
}

constexpr SourceTemplate kTemplates[] = {
    {"New &ZX Spectrum (48K)", "mTemplateZX48", &zx48},
    {"New ZX Spectrum (&128K)", "mTemplateZX128", &zx128},
    {"New ZX Spectrum (&2+/3)", "mTemplateZX2", &zx2},
    {"New &Battle Source", "mTemplateBattle", &battle},
    {"New Space &Invaders (48K)", "mTemplateInv48", &inv48},
};

}  // namespace

// The span views the static table itself, so it stays valid for the whole run and nobody has to
// free it. Its length follows the table: a new row shows up here with no other change. Entries
// come in table order.
std::span<const SourceTemplate> SourceTemplates() {
  return kTemplates;
}

// Searches the table from the top and compares whole names, with case, so "mtemplatezx48" finds
// nothing. The pointer returned goes into the static table and is not the caller's to delete. An
// unknown or empty name gives nullptr, which the caller must test before use.
const SourceTemplate* FindSourceTemplate(const std::string& Memo) {
  // The loop variable has to be a reference, since its address is returned; with a copy, the
  // pointer would dangle as soon as the loop was left.
  for (const SourceTemplate& t : kTemplates)
    if (Memo == t.memo) return &t;
  return nullptr;
}

// Cuts the template's text at each "\n" and drops the separator. Blank lines are kept as empty
// strings, so the line numbers in the editor match the text: "a\n\nb\n" gives "a", "" and "b". An
// empty text gives an empty vector, not one empty line. Only "\n" is treated specially; a carriage
// return would stay at the end of its line.
std::vector<std::string> TemplateLines(const SourceTemplate& T) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : T.text()) {
    // The line is stored even when it is empty, which is what preserves blank lines. Clearing it
    // afterwards matters, because push_back copied it and the next line is collected in the same
    // string.
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // Picks up a last line that has no "\n" behind it. The stored texts all end with a line end, so
  // for them the string is empty here and no surplus blank line is added at the bottom.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The order of the steps is the point of this method. Whatever can refuse comes before the sources
// are cleared: first the lookup, then the save question. After that there is no way back, and the
// rest replaces record 0 and editor 0. Each hook is tested first because calling an empty
// std::function throws, so a caller may leave out those it has no use for. True means the new
// source is in place.
bool SourceTemplatesArea::NewFromTemplate(const std::string& Memo) {
  const SourceTemplate* t = FindSourceTemplate(Memo);
  // An unknown memo leaves here before a single hook has run, so neither the emulator nor the
  // sources are touched.
  if (!t) return false;
  // This comes ahead of the save question, so the hook has already run even if the user then
  // cancels.
  if (EmulatorStop) EmulatorStop();
  // With no hook set, the answer counts as yes and the work goes on. A false answer must return
  // from here, since the next steps discard the sources the question was about.
  if (TarnCheckSave && !TarnCheckSave()) return false;
  // Only the game's memo asks for the page switch; the other four templates leave the page as it
  // is. It comes after the save question, so a cancelled call does not switch pages.
  if (Memo == "mTemplateInv48" && ShowSourcePage) ShowSourcePage();
  // Clears out the old tabs before record 0 is filled; the other way round, the clearing could
  // take the new text with it.
  if (TarnClearSources) TarnClearSources();
  // Record 0 is the one that outlives the clearing, so it is reused and not created. The reference
  // is taken only after the hook has run, so none is held while the hook changes the sources. The
  // record must already exist.
  TSource& main = window_.sources().SourceFiles[0];
  // Both names are the same because the new source has no folder yet.
  main.FileName = "NEWFILE.ASM";
  main.ShortName = "NEWFILE.ASM";
  main.bIsAMainFile = true;
  // Built from the name just stored, so it has to follow that assignment; the result is "Tarn-ish
  // [NEWFILE.ASM]".
  if (SetCaption) SetCaption("Tarn-ish [" + main.FileName + "]");
  // The pointer is known to be good here, as the null case returned at the top. The record gets
  // its own copy of the lines, so later edits to it never reach the shared template text.
  main.Lines = TemplateLines(*t);
  // Loading comes last and takes the lines from the record, so editor and record start out with
  // the same text.
  if (LoadEditor0) LoadEditor0(main.Lines);
  return true;
}

}  // namespace tarn
