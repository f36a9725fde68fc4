// The word tables of the legacy tokenised files, one per processor: a
// token byte pair FE i / FF i stands for word i of the table.
#include "editor/LegacyTokens.h"

#include <array>
#include <string>

#include "editor/EditorStrings.h"

namespace tarn {

namespace {

// "index=word" entries separated by "|".
constexpr const char* kSharedTokens =
    "1=org|2=equ|3=defb|4=defw|5=defl|6=defs|7=db|8=dw|9=dl|10=ds|11=include|12=dc|13=if|"
    "14=else|15=endif|16=and|17=or|18=xor|19=not|20=mod|21=<<|22=>>|23==|24=<>|25=>|26=<|27=>=|"
    "28=<=|44=align|45=time$|46=def|47=report|";
// Holds the words that build() adds to the shared ones. Codes left out, such as 134 and 137, stay
// empty words in the finished table. From 240 up this table holds registers and conditions where
// the AVR and PIC tables have loop keywords: 249 is "z" here and "lend" there. The same byte pair
// therefore reads differently per processor, and an entry must not be copied between tables
// without checking its number.
constexpr const char* kZ80Tokens =
    "29=div|129=adc|130=add|131=af'|132=af|133=f|135=bc|136=bit|138=call|139=ccf|140=cp|"
    "141=cpd|142=cpdr|143=cpi|144=cpir|145=cpl|147=daa|148=de|149=dec|154=di|155=disp|156=djnz|"
    "158=ei|161=ex|162=exx|164=halt|165=hl|166=i|167=im|168=in|169=inc|170=ind|171=indr|"
    "172=ini|173=inir|174=ix|175=iy|176=jp|177=jr|178=.b|179=ld|180=ldd|181=lddr|182=ldi|"
    "183=ldir|186=neg|187=nop|188=nv|192=otdr|193=otir|194=out|195=outd|196=outi|200=pop|"
    "201=push|202=r|203=res|204=ret|205=reti|206=retn|207=rl|208=rla|209=rlc|210=rlca|211=rld|"
    "212=rr|213=rra|214=rrc|215=rrca|216=rrd|217=rst|218=sbc|219=scf|220=set|221=sla|222=sp|"
    "223=sra|224=srl|225=sub|226=v|229=sli|230=ixl|231=ixh|232=iyl|233=iyh|234=opt|240=b|241=c|"
    "242=d|243=e|244=h|245=l|247=a|248=nz|249=z|250=nc|252=po|253=pe|254=p|255=m|";
// The registers lie in order from 64 to 95, so register n is word 64 + n: r16 is 80. An entry such
// as "40=:=" has two equal signs; fill() splits at the first, which leaves ":=" as the word.
constexpr const char* kAvrTokens =
    "31=disp|35=cmd|36=dbxo|37=dbx|38=dv|39=space|40=:=|41=checkalign|42=low|43=high|48=bcs|"
    "49=beq|50=bmi|51=bvs|52=blt|53=bhs|54=bts|55=bie|56=bcc|57=bne|58=bpl|59=bvc|60=bge|"
    "61=bhc|62=btc|63=bid|64=r0|65=r1|66=r2|67=r3|68=r4|69=r5|70=r6|71=r7|72=r8|73=r9|74=r10|"
    "75=r11|76=r12|77=r13|78=r14|79=r15|80=r16|81=r17|82=r18|83=r19|84=r20|85=r21|86=r22|"
    "87=r23|88=r24|89=r25|90=r26|91=r27|92=r28|93=r29|94=r30|95=r31|96=clc|97=clh|98=cli|"
    "99=cln|100=cls|101=clt|102=clv|103=clz|104=lpm|105=nop|106=ret|107=reti|108=sec|109=seh|"
    "110=sei|111=sen|112=ses|113=set|114=sev|115=sez|116=sleep|117=wdr|118=ijmp|119=icall|"
    "120=bclr|121=bset|122=com|123=neg|124=swap|125=inc|126=asr|127=lsr|128=ror|129=dec|"
    "130=push|131=pop|132=ser|133=lsl|134=rol|135=tst|136=clr|137=cpc|138=sbc|139=add|140=cpse|"
    "141=cp|142=sub|143=adc|144=eor|145=mov|146=mul|147=sbic|148=sbis|149=sbrc|150=sbrs|"
    "151=adiw|152=sbiw|153=rjmp|154=rcall|155=jmp|156=call|157=brbc|158=brbs|159=sbr|160=cbr|"
    "161=bld|162=bst|163=cbi|164=sbi|165=in|166=out|167=ld|168=ldw|169=x|170=y|171=z|172=x+|"
    "173=y+|174=z+|175=reg|176=plantcs|177=resetcs|178=setiooffset|179=setinstset|180=elpm|"
    "181=movw|182=spm|183=muls|184=mulsu|185=fmul|186=fmuls|187=fmulsu|188=pb|189=pw|190=break|"
    "245=struct|246=send|247=device|248=message|249=lend|250=loop|251=while|252=wend|"
    "253=repeat|254=until|255=elseif|";
// Data registers d0 to d7 are words 160 to 167 and address registers a0 to a7 follow at 168 to
// 175. Size suffixes are words of their own, dot included, so "move.l" is made of word 144 and
// word 178.
constexpr const char* k68kTokens =
    "29=div|30=disp|31=dcx|32=andi|33=ori|34=eori|35=blo|36=bhs|37=cas2|38=cas|39=chk2|40=cmp2|"
    "48=bra|49=bsr|50=bhi|51=bls|52=bcc|53=bcs|54=bne|55=beq|56=bvc|57=bvs|58=bpl|59=bmi|"
    "60=bge|61=blt|62=bgt|63=ble|64=dtb|65=dbra|66=dbhi|67=dbls|68=dbcc|69=dbcs|70=dbne|"
    "71=dbeq|72=dbvc|73=dbvs|74=dbpl|75=dbmi|76=dbge|77=dblt|78=dbgt|79=dble|80=st|81=sf|"
    "82=shi|83=sls|84=scc|85=scs|86=sne|87=seq|88=svc|89=svs|90=spl|91=smi|92=sge|93=slt|"
    "94=sgt|95=sle|96=swap|97=dbf|98=tas|99=cmpm|100=exg|101=ext|102=link|103=movep|104=moveq|"
    "105=unlk|106=nbcd|107=abcd|108=sbcd|109=clr|110=neg|111=negx|112=eor|113=tst|114=bchg|"
    "115=bclr|116=bset|117=btst|118=chk|119=divs|120=divu|121=muls|122=mulu|123=jmp|124=jsr|"
    "125=lea|126=pea|127=moves|128=movem|129=asl|130=asr|131=lsl|132=lsr|133=rol|134=ror|"
    "135=roxl|136=roxr|137=cmp|138=add|139=addq|140=addx|141=sub|142=subq|143=subx|144=move|"
    "145=illegal|146=nop|147=reset|148=rte|149=rtr|150=rts|151=trapv|152=trap|153=stop|154=rtd|"
    "155=usp|156=ccr|157=sr|158=pc|159=sp|160=d0|161=d1|162=d2|163=d3|164=d4|165=d5|166=d6|"
    "167=d7|168=a0|169=a1|170=a2|171=a3|172=a4|173=a5|174=a6|175=a7|176=.b|177=.w|178=.l|"
    "179=.s|180=divsl|181=divul|";
// Follows the numbering of the 68K table but leaves out 64 to 79, 97, 118 to 120, 151, 180 and
// 181, which read as empty here, and adds its own words from 182 to 194. The two strings are
// separate, so a change to a word they have in common has to be made in both.
constexpr const char* kColdfireTokens =
    "29=div|30=disp|31=dcx|32=andi|33=ori|34=eori|35=blo|36=bhs|37=cas2|38=cas|39=chk2|40=cmp2|"
    "48=bra|49=bsr|50=bhi|51=bls|52=bcc|53=bcs|54=bne|55=beq|56=bvc|57=bvs|58=bpl|59=bmi|"
    "60=bge|61=blt|62=bgt|63=ble|80=st|81=sf|82=shi|83=sls|84=scc|85=scs|86=sne|87=seq|88=svc|"
    "89=svs|90=spl|91=smi|92=sge|93=slt|94=sgt|95=sle|96=swap|98=tas|99=cmpm|100=exg|101=ext|"
    "102=link|103=movep|104=moveq|105=unlk|106=nbcd|107=abcd|108=sbcd|109=clr|110=neg|111=negx|"
    "112=eor|113=tst|114=bchg|115=bclr|116=bset|117=btst|121=muls|122=mulu|123=jmp|124=jsr|"
    "125=lea|126=pea|127=moves|128=movem|129=asl|130=asr|131=lsl|132=lsr|133=rol|134=ror|"
    "135=roxl|136=roxr|137=cmp|138=add|139=addq|140=addx|141=sub|142=subq|143=subx|144=move|"
    "145=illegal|146=nop|147=reset|148=rte|149=rtr|150=rts|152=trap|153=stop|154=rtd|155=usp|"
    "156=ccr|157=sr|158=pc|159=sp|160=d0|161=d1|162=d2|163=d3|164=d4|165=d5|166=d6|167=d7|"
    "168=a0|169=a1|170=a2|171=a3|172=a4|173=a5|174=a6|175=a7|176=.b|177=.w|178=.l|179=.s|"
    "182=movec|183=pulse|184=halt|185=cpushl|186=push|187=pop|188=nop2|189=nop3|190=djnz|"
    "191=acc|192=mask|193=macsr|194=extb|";
// Each general register has three words, for the whole and its two halves: r3 is 67, r3h is 99 and
// r3l is 107. The branches from 50 to 63 match the 68K table, but 49 is "brn" instead of "bsr" and
// 178 is ":8" instead of ".l".
constexpr const char* kH8Tokens =
    "31=disp|42=low|43=high|48=bra|49=brn|50=bhi|51=bls|52=bcc|53=bcs|54=bne|55=beq|56=bvc|"
    "57=bvs|58=bpl|59=bmi|60=bge|61=blt|62=bgt|63=ble|64=r0|65=r1|66=r2|67=r3|68=r4|69=r5|"
    "70=r6|71=r7|72=ccr|73=sp|74=pc|75=@|80=nop|81=rts|82=rte|83=sleep|84=bsr|85=jmp|86=jsr|"
    "87=ldc|88=stc|89=andc|90=orc|91=xorc|92=eepmov|93=adds|94=subs|96=r0h|97=r1h|98=r2h|"
    "99=r3h|100=r4h|101=r5h|102=r6h|103=r7h|104=r0l|105=r1l|106=r2l|107=r3l|108=r4l|109=r5l|"
    "110=r6l|111=r7l|112=biand|113=bior|114=bixor|115=bild|116=bist|117=band|118=bor|119=bxor|"
    "120=bld|121=bst|122=bset|123=bclr|124=bnot|125=btst|126=mulxu|127=divxu|128=inc|129=dec|"
    "130=daa|131=das|132=neg|133=shal|134=shar|135=shll|136=shlr|137=rotl|138=rotr|139=rotxl|"
    "140=rotxr|141=push|142=pop|143=mov|144=movfpe|145=movtpe|146=add|147=cmp|148=sub|149=addx|"
    "150=subx|176=.b|177=.w|178=:8|179=.s|";
// Words 40 to 43, 176, 177 and 249 to 255 repeat those of the AVR table at the same numbers. They
// are not in the shared list because other processors use some of these numbers for other words,
// for example 176 for ".b".
constexpr const char* kPicTokens =
    "31=disp|40=:=|41=checkalign|42=low|43=high|48=addwf|49=andwf|50=andlw|51=btfss|52=bcf|"
    "53=bsf|54=btfsc|55=clrw|56=comf|57=clrf|58=call|59=clrwdt|60=decf|61=decfsz|62=goto|"
    "63=incf|64=incfsz|65=iorwf|66=iorlw|67=movf|68=movwf|69=movlw|70=nop|71=option|72=rlf|"
    "73=rrf|74=retlw|75=sleep|76=subwf|77=swapf|78=tris|79=xorlw|80=xorwf|81=addlw|82=f|83=w|"
    "84=movfw|85=retie|86=return|176=plantcs|177=resetcs|249=lend|250=loop|251=while|252=wend|"
    "253=repeat|254=until|255=elseif|";
// The coprocessor instructions come in runs of four, one for each coprocessor number: mtc0 to mtc3
// are 111 to 114, so mtc2 is 111 + 2 = 113.
constexpr const char* kR3000Tokens =
    "29=div|48=lb|49=lbu|50=lh|51=lhu|52=lw|53=lwl|54=lwr|55=sb|56=sh|57=sw|58=swl|59=swr|"
    "60=addi|61=addiu|62=slti|63=sltiu|64=andi|65=ori|66=xori|67=lui|68=add|69=addu|70=sub|"
    "71=subu|72=slt|73=sltu|74=nor|75=sll|76=srl|77=sra|78=sllv|79=srlv|80=srav|81=mult|"
    "82=multu|83=nop|84=divu|85=mfhi|86=mthi|87=mflo|88=mtlo|89=j|90=jal|91=jr|92=jalr|93=beq|"
    "94=bne|95=blez|96=bgtz|97=bltz|98=bgez|99=bltzal|100=bgtzal|101=syscall|102=break|"
    "103=lwc0|104=lwc1|105=lwc2|106=lwc3|107=swc0|108=swc1|109=swc2|110=swc3|111=mtc0|112=mtc1|"
    "113=mtc2|114=mtc3|115=mfc0|116=mfc1|117=mfc2|118=mfc3|119=ctc0|120=ctc1|121=ctc2|122=ctc3|"
    "123=cfc0|124=cfc1|125=cfc2|126=cfc3|127=cop0|128=cop1|129=cop2|130=cop3|131=bc0t|132=bc1t|"
    "133=bc2t|134=bc3t|135=bc0f|136=bc1f|137=bc2f|138=bc3f|139=tlbr|140=tlbwi|141=tlbwr|"
    "142=tlbp|143=rfe|144=liu|145=lis|146=b|147=lwi|148=bigend|149=littleend|176=.b|";

using WordTable = std::array<std::string, 256>;

// Parses a list into T and touches only the entries it names, so several lists can be laid over
// each other. A later entry with the same index replaces the earlier word.
void fill(WordTable& T, std::string_view Entries) {
  size_t i = 0;
  while (i < Entries.size()) {
    size_t end = Entries.find('|', i);
    // The last entry may lack its closing "|"; it then runs to the end of the list, and i passes
    // the size, which ends the loop.
    if (end == std::string_view::npos) end = Entries.size();
    const std::string_view e = Entries.substr(i, end - i);
    // Only the first "=" separates index and word, because the operators contain the sign
    // themselves: "27=>=" gives index 27 and ">=", and "23==" gives index 23 and "=".
    const size_t eq = e.find('=');
    // A piece without "=", such as the empty one between two adjacent bars, is skipped.
    if (eq != std::string_view::npos) {
      int index = 0;
      // Builds the decimal value digit by digit: "131" goes 1, 13, 131. The characters are not
      // checked, so an index must be plain digits without blanks.
      for (char c : e.substr(0, eq)) index = index * 10 + (c - '0');
      // The range test keeps a mistyped number from writing outside the 256 entries; such an entry
      // is dropped silently.
      if (index >= 0 && index < 256) T[static_cast<size_t>(index)] = std::string(e.substr(eq + 1));
    }
    i = end + 1;
  }
}

// Lays the processor's own words over the shared ones. At present no own list uses a shared index
// (1 to 28 and 44 to 47), so nothing is replaced; if one did, the order of the two calls would let
// the processor's word win. Indexes in neither list keep the empty string.
WordTable build(const char* Own) {
  WordTable t;
  fill(t, kSharedTokens);
  fill(t, Own);
  return t;
}

}  // namespace

// The view returned points into a table that is never changed after it is built, so it stays valid
// between calls and the caller need not copy it.
std::string_view LegacyTokenWord(std::string_view Processor, int Index) {
  // All seven tables are built together on the first call, whichever processor is asked for, and
  // kept until the program ends. The language makes this initialization run once even if several
  // threads call at the same time.
  static const WordTable z80 = build(kZ80Tokens), avr = build(kAvrTokens), m68k = build(k68kTokens),
                         coldfire = build(kColdfireTokens), h8 = build(kH8Tokens),
                         pic = build(kPicTokens), r3000 = build(kR3000Tokens);
  // Guards the array access below; an index outside one byte gets the same empty view as a gap in
  // the table.
  if (Index < 0 || Index > 255) return {};
  // The default stays in place when none of the names below matches, so a misspelled processor
  // gives AVR words and no error.
  const WordTable* t = &avr;
  if (SameTextNoCase(Processor, "68K"))
    t = &m68k;
  else if (SameTextNoCase(Processor, "Z80"))
    t = &z80;
  else if (SameTextNoCase(Processor, "COLDFIRE"))
    t = &coldfire;
  else if (SameTextNoCase(Processor, "H8"))
    t = &h8;
  else if (SameTextNoCase(Processor, "PIC"))
    t = &pic;
  else if (SameTextNoCase(Processor, "R3000"))
    t = &r3000;
  // A gap gives an empty view too, so a caller cannot tell a missing word from an index out of
  // range.
  return (*t)[static_cast<size_t>(Index)];
}

}  // namespace tarn
