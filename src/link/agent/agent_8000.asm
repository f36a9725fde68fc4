; The link agent built for 8000h, the address of its template.
AGENT_ORG       equ 8000h
                include "agent.inc"
