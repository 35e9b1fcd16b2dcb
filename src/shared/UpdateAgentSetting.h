#pragma once

#include <QString>

// The local socket (a path, or a pipe's name on Windows) of the machine's update agent, when an
// administrator gave the installation to one: the agent alone writes it, and the programs of its
// users ask the agent for what they would otherwise write. The value "AgenteActualizacion" of
// the machine's store comes first, then VOLTARI_UPDATE_AGENT, then the user's store; empty
// where the programs write their installation themselves.
QString updateAgentName();
