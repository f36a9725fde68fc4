#include "assembler/ErrorCodes.h"

namespace tarn {

namespace {

// nullptr: the code has no text and leaves the caller's string alone.
// clang-format off
const char* const kErrorTexts[kLastErrorCode - kFirstErrorCode + 1] = {
    "Syntax Error",                                                       // 201
    "Integer Expected",                                                   // 202
    "Illegal String",                                                     // 203
    "Label Redefined",                                                    // 204
    "Address Error",                                                      // 205
    "Range Error",                                                        // 206
    "Missing Block Comment",                                              // 207
    "Missing Comma",                                                      // 208
    "Misuse Of Variable",                                                 // 209
    "Not allowed to plant bytes in structure",                            // 210
    "I haven't implemented this yet, sorry :(",                           // 211
    "Ran out of resources - endless loop?",                               // 212
    "Missing Loop",                                                       // 213
    "Missing Repeat",                                                     // 214
    "Missing While",                                                      // 215
    "Missing If",                                                         // 216
    "Internal Error! Tarn has screwed up :(",                             // 217
    "Divide By Zero",                                                     // 218
    "Nesting Error - can't nest procedure or macro definitions, sorry",   // 219
    "Fatal error in segment statement, can't continue",                   // 220
    "Type Mismatch",                                                      // 221
    "Label Not Found",                                                    // 222
    "Parameter Duplicated",                                               // 223
    "Too Many Parameters",                                                // 224
    "Not Enough Parameters",                                              // 225
    "Recursive Macro Expansion",                                          // 226
    "Missing Macro Definition",                                           // 227
    "",                                                                   // 228
    "Illegal_SMC_Label",                                                  // 229
    "Not supported for this machine",                                     // 230
    nullptr, nullptr, nullptr, nullptr, nullptr,                          // 231..235
    "Switch Type Mismatch",                                               // 236
    nullptr, nullptr,                                                     // 237, 238
    "Bit mapping error",                                                  // 239
    nullptr, nullptr, nullptr, nullptr, nullptr,                          // 240..244
    "File Not Found",                                                     // 245
    "Tape Generation Error",                                              // 246
    "Not Yet Implemented",                                                // 247
    "Not Supported Error",                                                // 248
    "User_Aborted",                                                       // 249
    "Missing Malign",                                                     // 250
    "Alignment Error",                                                    // 251
    "Remove this ridiculous snail!",                                      // 252
    "Out of stack resource",                                              // 253
    "",                                                                   // 254
    "Missing a closing ENDIF,UNTIL,LEND,WEND, or whatever... or you might be trying to use a "
    "reserved word (like loop) as a label?",                              // 255
};
// clang-format on

}  // namespace

void ErrorCodeText(int Code, std::string& Text) {
  if (Code < kFirstErrorCode || Code > kLastErrorCode) return;
  const char* t = kErrorTexts[Code - kFirstErrorCode];
  if (t) Text = t;
}

}  // namespace tarn
