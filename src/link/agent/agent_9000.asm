; The link agent built for 9000h: the words that differ from the 8000h build
; are the ones the relocation list names.
AGENT_ORG       equ 9000h
                include "agent.inc"
